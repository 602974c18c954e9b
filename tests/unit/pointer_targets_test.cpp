// Where keys and the d-pad move the pointer: the elements a frame's hit tests name, the steps
// among them, and the keys that typed letters, Backspace and Enter stand for.
#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/sprite_catalogue.h"
#include "platform/core/input_events.h"
#include "platform/core/pointer_targets.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "tests/support/game_fixture.h"

namespace {

using core::PointerElement;
using core::PointerFrame;
using core::Step;

// The input core's table names the game's own pictures.
TEST(PointerTargetsTable, NamesTheCataloguesPictures) {
  EXPECT_EQ(core::kPointerSprite, CursorSprite);
  EXPECT_EQ(core::kButtonSprite, catalogue::ButtonSprite);
  EXPECT_EQ(core::kLetterKeys, catalogue::LetterKeyCount);
  for (int k = 0; k < catalogue::LetterKeyCount; ++k)
    EXPECT_EQ(core::kFirstLetterSprite + core::kLetterSpriteStep * k, catalogue::LetterKeySprite(k))
        << "letter " << k;
}

// A frame laid out as the name entry with letters: the back key, a 2 x 3 grid of letter keys
// (A B C / a b c at their grid sprites), the erase and save keys.
PointerFrame NameEntryLike() {
  PointerFrame frame;
  frame.pointerWidth = 16;
  frame.pointerHeight = 16;
  frame.elements.push_back({core::kButtonSprite, 100, 100, 150, 30});  // 0 back
  const int lettersRow0[] = {0, 1, 2};                                  // A B C
  const int lettersRow1[] = {26, 27, 28};                               // a b c
  for (int c = 0; c < 3; ++c)
    frame.elements.push_back({catalogue::LetterKeySprite(lettersRow0[c]), 260 + 50 * c, 200, 20, 20});
  for (int c = 0; c < 3; ++c)
    frame.elements.push_back({catalogue::LetterKeySprite(lettersRow1[c]), 260 + 50 * c, 250, 20, 20});
  frame.elements.push_back({core::kButtonSprite, 200, 390, 150, 30});  // 7 erase
  frame.elements.push_back({core::kButtonSprite, 360, 390, 150, 30});  // 8 save
  return frame;
}

TEST(PointerTargets, StepsFollowTheOrderAndTheRows) {
  const PointerFrame frame = NameEntryLike();
  struct Case {
    const char* what;
    int from;
    Step step;
    int dotX, dotY;
    int to;
  };
  const Case cases[] = {
      {"next", 1, Step::Next, 0, 0, 2},
      {"next wraps to the first", 8, Step::Next, 0, 0, 0},
      {"previous wraps to the last", 0, Step::Previous, 0, 0, 8},
      {"next from no element is the first", -1, Step::Next, 500, 500, 0},
      {"previous from no element is the last", -1, Step::Previous, 500, 500, 8},
      {"down from the back key: the first row, nearest in x", 0, Step::Down, 0, 0, 1},
      {"down keeps the column", 3, Step::Down, 0, 0, 6},
      {"down to the button row: nearest in x", 6, Step::Down, 0, 0, 8},
      {"down from the last row wraps to the first", 7, Step::Down, 0, 0, 0},
      {"up keeps the column", 5, Step::Up, 0, 0, 2},
      {"up from the first row wraps to the last", 0, Step::Up, 0, 0, 7},
      {"up from save: the row above, nearest in x", 8, Step::Up, 0, 0, 6},
      {"down from no element: the row below the dot", -1, Step::Down, 330, 230, 5},
      {"up from no element: the row above the dot", -1, Step::Up, 330, 230, 2},
      {"down from below everything wraps", -1, Step::Down, 330, 700, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::StepFrom(frame, c.from, c.step, c.dotX, c.dotY), std::optional<int>(c.to))
        << c.what;
  }
  EXPECT_EQ(core::StepFrom(PointerFrame{}, -1, Step::Next, 0, 0), std::nullopt);
  EXPECT_EQ(core::StepFrom(PointerFrame{}, -1, Step::Down, 0, 0), std::nullopt);
}

TEST(PointerTargets, TypedKeysFindTheirElements) {
  const PointerFrame frame = NameEntryLike();
  EXPECT_EQ(core::FindLetterKey(frame, 1), std::optional<int>(2));   // B
  EXPECT_EQ(core::FindLetterKey(frame, 28), std::optional<int>(6));  // c
  EXPECT_EQ(core::FindLetterKey(frame, 25), std::nullopt);           // Z is not in this frame
  EXPECT_EQ(core::FindLetterKey(frame, 52), std::nullopt);
  EXPECT_EQ(core::FindLetterKey(frame, -1), std::nullopt);
  // The buttons after the grid, never the back key before it.
  EXPECT_EQ(core::FindEraseKey(frame), std::optional<int>(7));
  EXPECT_EQ(core::FindSaveKey(frame), std::optional<int>(8));
  EXPECT_TRUE(core::HasLetterKeys(frame));

  PointerFrame noLetters = frame;
  noLetters.elements.resize(7);  // without erase and save: no letter chosen yet
  EXPECT_EQ(core::FindEraseKey(noLetters), std::nullopt);
  EXPECT_EQ(core::FindSaveKey(noLetters), std::nullopt);

  // The menu: buttons, but no grid, so no erase or save key and no name entry.
  PointerFrame menu;
  menu.elements = {{31, 100, 100, 150, 30}, {core::kButtonSprite, 100, 300, 150, 30},
                   {core::kButtonSprite, 100, 350, 150, 30}};
  EXPECT_FALSE(core::HasLetterKeys(menu));
  EXPECT_EQ(core::FindEraseKey(menu), std::nullopt);
  EXPECT_EQ(core::FindSaveKey(menu), std::nullopt);
  // Pictures between the letter sprites (their hovered looks) are no letter keys.
  menu.elements.push_back({catalogue::LetterKeyHoverSprite(3), 0, 0, 20, 20});
  EXPECT_FALSE(core::HasLetterKeys(menu));
}

TEST(PointerTargets, ThePointersMiddleLandsOnTheElementsMiddle) {
  const PointerFrame frame = NameEntryLike();
  int x = 0;
  int y = 0;
  core::PointerOnElement(frame, 0, x, y);  // 150 x 30 at (100, 100): middle (175, 115)
  EXPECT_EQ(x, 167);
  EXPECT_EQ(y, 107);
  core::PointerOnElement(frame, 1, x, y);  // 20 x 20 at (260, 200): middle (270, 210)
  EXPECT_EQ(x, 262);
  EXPECT_EQ(y, 202);
}

// The record comes from the real hit test: only the pointer sprite placed at the pointer
// counts, in call order, with the first hit as the hovered element.
class PointerRecordTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartScreen();
    core::OnMouseMotion(262, 202);
    PollMouse();
  }
};

TEST_F(PointerRecordTest, RecordsThePointersHitTestsOfOneFrame) {
  core::StartPointerFrame();
  SpritesOverlap(CursorSprite, MouseX(), MouseY(), catalogue::ButtonSprite, 100, 100);
  SpritesOverlap(CursorSprite, MouseX(), MouseY(), catalogue::LetterKeySprite(0), 260, 200);
  SpritesOverlap(CursorSprite, MouseX(), MouseY(), catalogue::LetterKeySprite(1), 310, 200);
  // Not the pointer's: another picture as A, the pointer elsewhere, a sprite that is missing.
  SpritesOverlap(catalogue::ButtonSprite, MouseX(), MouseY(), catalogue::LetterKeySprite(2), 360, 200);
  SpritesOverlap(CursorSprite, 0, 0, catalogue::LetterKeySprite(3), 410, 200);
  SpritesOverlap(CursorSprite, MouseX(), MouseY(), 999, 0, 0);
  const PointerFrame& frame = core::StartPointerFrame();
  ASSERT_EQ(frame.elements.size(), 3u);
  EXPECT_EQ(frame.hovered, 1);
  EXPECT_EQ(frame.elements[2].sprite, catalogue::LetterKeySprite(1));
  EXPECT_EQ(frame.elements[2].x, 310);
  EXPECT_EQ(frame.elements[2].width, 20);
  EXPECT_EQ(frame.elements[0].width, 150);
  EXPECT_EQ(frame.pointerWidth, 16);
  EXPECT_EQ(frame.pointerHeight, 16);
  // The next record starts empty.
  EXPECT_TRUE(core::StartPointerFrame().elements.empty());
}

}  // namespace

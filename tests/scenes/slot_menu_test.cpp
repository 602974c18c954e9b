// The save-slot menu from scripted input: the codes of its seven elements, the name bars of
// used slots, hover, Escape, and its place in the main loop across clicks and focus loss.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "assets/fonts.h"
#include "assets/sprite_catalogue.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "profiles/profile_store.h"
#include "scenes/name_entry.h"
#include "scenes/slot_menu.h"
#include "shell/frame.h"
#include "shell/screen.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/golden.h"

namespace {

using Frame = std::vector<uint32_t>;
using Names = std::array<std::u16string, 3>;

// An element's rectangle on screen.
struct Box {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

constexpr Box kSlot1{100, 100, 150, 30};
constexpr Box kSlot2{100, 150, 150, 30};
constexpr Box kSlot3{100, 200, 150, 30};
constexpr Box kCopy{100, 300, 150, 30};
constexpr Box kDelete{100, 350, 150, 30};
constexpr Box kOptions{100, 400, 150, 30};
constexpr Box kQuit{100, 500, 150, 30};
constexpr std::array<Box, 3> kNameBars = {{{250, 100, 250, 30}, {250, 150, 250, 30},
                                           {250, 200, 250, 30}}};
constexpr std::array<Box, 3> kNameTabs = {{{227, 107, 50, 15}, {227, 157, 50, 15},
                                           {227, 207, 50, 15}}};

// A pointer position whose painted dot (pointer + 2..14) lies well inside the element.
int PointerX(const Box& b) { return b.x + 10; }
int PointerY(const Box& b) { return b.y + 5; }

std::string Line(int frame, const std::string& event) {
  return "frame " + std::to_string(frame) + " " + event + "\n";
}

std::string MoveTo(int frame, int x, int y) {
  return Line(frame, "moveto " + std::to_string(x) + " " + std::to_string(y));
}

// Pointer onto the element in frame `from`'s presentation, button down in the next one and up
// two later: the frame after that (from + 4) sees Clicked.
std::string ClickOn(int from, const Box& b) {
  return MoveTo(from, PointerX(b), PointerY(b)) + Line(from + 1, "down") + Line(from + 3, "up");
}

// A screen pixel of an element where its hovered picture differs from its normal one, in the
// bottom rows below the label and the pointer's dot.
struct Probe {
  int x, y;
  uint32_t normal, hovered;
};

uint32_t OpaqueColour(const core::SpritePixels& s, int x, int y) {
  const uint8_t* p = s.rgba + 4 * (static_cast<size_t>(y) * s.width + x);
  return p[3] == 255 ? (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2] : 0xFFFFFFFFu;
}

Probe FindProbe(const Box& at, int normalSprite, int hoveredSprite) {
  core::SpritePixels normal;
  core::SpritePixels hovered;
  if (!core::AccessSpritePixels(normalSprite, normal) ||
      !core::AccessSpritePixels(hoveredSprite, hovered))
    return {-1, -1, 0, 0};
  for (int y = normal.height - 1; y >= 24; --y) {
    for (int x = 30; x < normal.width - 10; ++x) {
      const uint32_t a = OpaqueColour(normal, x, y);
      const uint32_t b = OpaqueColour(hovered, x, y);
      if (a != 0xFFFFFFFFu && b != 0xFFFFFFFFu && a != b) return {at.x + x, at.y + y, a, b};
    }
  }
  return {-1, -1, 0, 0};
}

// The smallest rectangle holding every pixel in which two frames differ.
struct Bounds {
  int minX = 1024, minY = 768, maxX = -1, maxY = -1;
  bool Empty() const { return maxX < 0; }
};

Bounds DifferingBounds(const Frame& a, const Frame& b) {
  Bounds r;
  for (int y = 0; y < 768; ++y) {
    for (int x = 0; x < 1024; ++x) {
      const size_t i = static_cast<size_t>(y) * 1024 + x;
      if (a[i] == b[i]) continue;
      r.minX = std::min(r.minX, x);
      r.minY = std::min(r.minY, y);
      r.maxX = std::max(r.maxX, x);
      r.maxY = std::max(r.maxY, y);
    }
  }
  return r;
}

class SlotMenuTest : public GameTest {
 protected:
  void SetUp() override { StartGame(); }

  // A fresh run with the menu's fonts, display and sprites, as start-up leaves them.
  void StartGame() {
    GameTest::SetUp();
    StartScreen();
  }

  // The picture of frame 10 of a fresh menu with these names and the pointer left at (0, 0).
  Frame MenuWithNames(const Names& names) {
    StartGame();
    slotNames = names;
    return PictureOf(10, [] { RunSlotMenu(); });
  }

  static void RunMainLoopPasses() {
    for (;;) MainLoopPass();
  }
};

TEST_F(SlotMenuTest, ClickedElementGivesItsCode) {
  struct Case {
    const char* what;
    Names names;
    Box element;
    int32_t code;
  };
  const Case cases[] = {
      {"all empty, slot 2", {}, kSlot2, 2},
      {"slot 1 named, slot 1", {u"Anna", u"", u""}, kSlot1, 1},
      {"slot 1 named, slot 3", {u"Anna", u"", u""}, kSlot3, 4},
      {"slot 1 empty, others named", {u"", u"Bert", u"Cleo"}, kSlot1, 0},
      {"a single blank is a name", {u"", u" ", u""}, kSlot2, 3},
      {"any characters are a name", {u"", u"", u"\u00e4\U0001F600 0"}, kSlot3, 5},
      {"copy", {u"Anna", u"", u""}, kCopy, 6},
      {"delete", {}, kDelete, 7},
      {"options", {}, kOptions, 8},
      {"quit", {}, kQuit, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    slotNames = c.names;
    const int start = headless::FrameCount();
    headless::LoadScript(ClickOn(start + 1, c.element));
    EXPECT_EQ(RunSlotMenu(), c.code);
    // Returned at the end of the frame that saw the release.
    EXPECT_EQ(headless::FrameCount(), start + 5);
    EXPECT_EQ(ClickState, Idle);
  }
}

TEST_F(SlotMenuTest, ClickGoesToTheElementHoveredWhenItCompletes) {
  struct Case {
    const char* what;
    std::string script;
    int32_t code;  // -1: no click taken, the scene ran until Escape ended the program
  };
  const Case cases[] = {
      {"pressed on copy, released on delete",
       MoveTo(1, PointerX(kCopy), PointerY(kCopy)) + Line(2, "down") +
           MoveTo(3, PointerX(kDelete), PointerY(kDelete)) + Line(4, "up"),
       7},
      {"pressed on the panel, released on quit",
       MoveTo(1, 600, 600) + Line(2, "down") + MoveTo(3, PointerX(kQuit), PointerY(kQuit)) +
           Line(4, "up"),
       9},
      {"pressed on copy, released off every element, back on copy",
       MoveTo(1, PointerX(kCopy), PointerY(kCopy)) + Line(2, "down") + MoveTo(3, 600, 600) +
           Line(4, "up") + MoveTo(6, PointerX(kCopy), PointerY(kCopy)) + Line(10, "esc-down") +
           Line(12, "esc-up"),
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartGame();
    headless::LoadScript(c.script);
    int32_t code = -1;
    const int exitCode = RunUntilExit([&] { code = RunSlotMenu(); });
    EXPECT_EQ(code, c.code);
    if (c.code < 0) {
      EXPECT_EQ(exitCode, 0);
      EXPECT_EQ(headless::FrameCount(), 13);
    } else {
      EXPECT_EQ(exitCode, -1);
      EXPECT_EQ(headless::FrameCount(), 5);
    }
  }
}

TEST_F(SlotMenuTest, HoverShowsTheHoveredPictureOfThatElementOnly) {
  struct Element {
    Box box;
    Probe probe;
  };
  std::vector<Element> elements;
  for (const Box& b : {kSlot1, kSlot2, kSlot3}) elements.push_back({b, FindProbe(b, 31, 35)});
  for (const Box& b : {kCopy, kDelete, kOptions, kQuit})
    elements.push_back({b, FindProbe(b, 27, 29)});
  for (const auto& e : elements) ASSERT_GE(e.probe.x, 0) << "no differing pixel found";

  struct Case {
    int x, y;
    int hovered;  // index into elements, -1 for none
  };
  std::vector<Case> cases;
  for (size_t i = 0; i < elements.size(); ++i)
    cases.push_back({PointerX(elements[i].box), PointerY(elements[i].box), static_cast<int>(i)});
  // The pointer's own position is outside the button; its dot's edge is what reaches in.
  cases.push_back({86, 100, 0});   // dot's right edge on column 100
  cases.push_back({85, 100, -1});  // dot ends on column 99
  cases.push_back({100, 86, 0});   // dot's bottom edge on row 100
  cases.push_back({100, 85, -1});
  cases.push_back({600, 600, -1});

  for (const auto& c : cases) {
    SCOPED_TRACE("pointer " + std::to_string(c.x) + "," + std::to_string(c.y));
    const int next = headless::FrameCount() + 1;
    headless::LoadScript(MoveTo(next, c.x, c.y));
    const Frame frame = PictureOf(next + 1, [] { RunSlotMenu(); });
    ASSERT_EQ(frame.size(), 1024u * 768u);
    for (size_t i = 0; i < elements.size(); ++i) {
      const Probe& p = elements[i].probe;
      const bool lit = static_cast<int>(i) == c.hovered;
      EXPECT_EQ(frame[static_cast<size_t>(p.y) * 1024 + p.x], lit ? p.hovered : p.normal)
          << "element " << i;
    }
  }
}

TEST_F(SlotMenuTest, UsedSlotsGetANameBarAndATab) {
  const Frame empty = MenuWithNames({});
  ASSERT_EQ(empty.size(), 1024u * 768u);
  struct Case {
    Names names;
    std::array<bool, 3> used;
  };
  const Case cases[] = {
      {{u"Anna", u"", u""}, {true, false, false}},
      {{u"", u"", u"Veydrin"}, {false, false, true}},
      {{u"A", u"B", u"C"}, {true, true, true}},
  };
  for (const auto& c : cases) {
    const Frame frame = MenuWithNames(c.names);
    ASSERT_EQ(frame.size(), empty.size());
    std::array<size_t, 3> inTabOnly{};   // left of the bar: only the tab can change it
    std::array<size_t, 3> inBarEnd{};    // right end of the bar, past any short name
    size_t elsewhere = 0;
    for (int y = 0; y < 768; ++y) {
      for (int x = 0; x < 1024; ++x) {
        const size_t i = static_cast<size_t>(y) * 1024 + x;
        if (frame[i] == empty[i]) continue;
        bool inside = false;
        for (size_t s = 0; s < 3; ++s) {
          const bool bar = kNameBars[s].Contains(x, y);
          const bool tab = kNameTabs[s].Contains(x, y);
          if (!(bar || tab) || !c.used[s]) continue;
          inside = true;
          if (tab && x < kNameBars[s].x) ++inTabOnly[s];
          if (bar && x >= 400) ++inBarEnd[s];
        }
        if (!inside) ++elsewhere;
      }
    }
    for (size_t s = 0; s < 3; ++s) {
      SCOPED_TRACE("slot " + std::to_string(s + 1));
      EXPECT_EQ(inTabOnly[s] > 0, c.used[s]);
      EXPECT_EQ(inBarEnd[s] > 0, c.used[s]);
    }
    EXPECT_EQ(elsewhere, 0u);
  }
}

TEST_F(SlotMenuTest, NameIsDrawnOnItsBarAtTheNameTextPoint) {
  // A blank name keeps the bar but shows no glyph, so the difference is the name alone.
  const Frame blank = MenuWithNames({u" ", u"", u""});
  const Frame named = MenuWithNames({u"Veydrin", u"", u""});
  ASSERT_EQ(blank.size(), 1024u * 768u);
  ASSERT_EQ(named.size(), blank.size());
  const Bounds drawn = DifferingBounds(blank, named);
  ASSERT_FALSE(drawn.Empty()) << "no name drawn";

  // The same text in the same font drawn at (0, 0) on black gives the offset of its glyphs.
  ClearDisplay(0);
  BeginScreenText();
  SetDrawingFont(FontHandle(42));
  DrawText(0, 0, u"Veydrin");
  EndDrawing();
  const Bounds glyphs = DifferingBounds(Frame(blank.size(), 0), headless::CaptureFrame());
  ASSERT_FALSE(glyphs.Empty());
  EXPECT_EQ(drawn.minX, 285 + glyphs.minX);
  EXPECT_EQ(drawn.minY, 106 + glyphs.minY);
  EXPECT_EQ(drawn.maxX, 285 + glyphs.maxX);
  EXPECT_EQ(drawn.maxY, 106 + glyphs.maxY);
  EXPECT_TRUE(kNameBars[0].Contains(drawn.maxX, drawn.maxY));
}

TEST_F(SlotMenuTest, TextsStayGermanWithEnglishCaptions) {
  const Frame german = MenuWithNames({u"Anna", u"", u""});
  StartGame();
  GameSettings.language = u"English";
  InitCaptions();
  slotNames = {u"Anna", u"", u""};
  const Frame english = PictureOf(10, [] { RunSlotMenu(); });
  ASSERT_EQ(german.size(), 1024u * 768u);
  EXPECT_TRUE(german == english);
}

TEST_F(SlotMenuTest, NamedSlotsWithThePointerOverSlot2) {
  slotNames = {u"Anna", u"", u"Veydrin"};
  headless::LoadScript(MoveTo(1, PointerX(kSlot2), PointerY(kSlot2)));
  const Frame frame = PictureOf(30, [] { RunSlotMenu(); });
  ASSERT_EQ(frame.size(), 1024u * 768u);
  EXPECT_TRUE(golden::MatchesGolden(frame, "menu-slots"));
}

// The menu inside the main loop, with the names in a profiles file of a scratch folder.
class SlotMenuLoopTest : public SlotMenuTest {
 protected:
  void SetUp() override {
    SlotMenuTest::SetUp();
    SaveProfileName(u"Spiel 1", u"Anna");
    SaveProfileName(u"Spiel 3", u"Veydrin");
    SceneState = SlotMenu;
  }

  testfiles::ScratchFolder scratch_{"lumora-menu"};
};

TEST_F(SlotMenuLoopTest, CopyDeleteAndOptionsShowTheMenuAgainUnchanged) {
  // The same pointer path without a click: the picture the menu must show again.
  const std::string pointer = MoveTo(1, PointerX(kDelete), PointerY(kDelete)) + MoveTo(10, 600, 400);
  headless::LoadScript(pointer);
  const Frame untouched = PictureOf(20, RunMainLoopPasses);
  ASSERT_EQ(untouched.size(), 1024u * 768u);

  const Box buttons[] = {kCopy, kDelete, kOptions};
  for (const Box& button : buttons) {
    SCOPED_TRACE("button at y " + std::to_string(button.y));
    StartGame();
    SceneState = SlotMenu;
    currentSlotLabel = u"Spiel 2";
    NameBuffer.letterCount = 3;
    // The same path with a click on the button (frames 2 to 6) in between.
    headless::LoadScript(MoveTo(1, PointerX(kDelete), PointerY(kDelete)) + ClickOn(2, button) +
                         MoveTo(10, 600, 400));
    int passes = 0;
    const Frame again = PictureOf(20, [&] {
      for (;;) {
        ++passes;
        MainLoopPass();
      }
    });
    EXPECT_EQ(passes, 2);  // the click ended the first menu, the second was drawn
    EXPECT_EQ(SceneState, SlotMenu);
    EXPECT_EQ(currentSlotLabel, u"Spiel 2");
    EXPECT_EQ(NameBuffer.letterCount, 3);
    EXPECT_EQ(slotNames, (Names{u"Anna", u"", u"Veydrin"}));
    EXPECT_TRUE(again == untouched);
  }
}

TEST_F(SlotMenuLoopTest, QuitAndEscapeEndTheProgram) {
  struct Case {
    const char* what;
    std::string script;
  };
  const Case cases[] = {
      {"quit clicked", ClickOn(1, kQuit)},
      // Slot 2 takes the click in the frame that also sees Escape released.
      {"Escape released with a click", ClickOn(1, kSlot2) + Line(3, "esc-down") + Line(4, "esc-up")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartGame();
    SceneState = SlotMenu;
    currentSlotLabel = u"Spiel 3";
    NameBuffer.letterCount = 4;
    headless::LoadScript(c.script);
    EXPECT_EQ(RunUntilExit([] { MainLoopPass(); }), 0);
    EXPECT_EQ(headless::FrameCount(), 5);
    // The click had no effect.
    EXPECT_EQ(SceneState, SlotMenu);
    EXPECT_EQ(currentSlotLabel, u"Spiel 3");
    EXPECT_EQ(NameBuffer.letterCount, 4);
  }
}

TEST_F(SlotMenuLoopTest, FocusLossInTheFrameOfAClickReopensOnceInTheNextPass) {
  // Frame 5 sees the release and loses the focus in its own presentation.
  headless::LoadScript(ClickOn(1, kSlot2) + Line(5, "focus-lost") + Line(5, "restore"));
  MainLoopPass();
  // The click was acted on: slot 2 is free, so the name entry comes next.
  EXPECT_EQ(SceneState, NameEntry);
  EXPECT_EQ(currentSlotLabel, u"Spiel 2");
  EXPECT_TRUE(displayClosed);
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);
  EXPECT_EQ(headless::CountCalls("OpenDisplay"), 1u);
  EXPECT_EQ(headless::CountCalls("WaitWindowEvent"), 1u);

  // The next pass re-opens the display once; Escape leaves the name entry for the menu.
  headless::LoadScript(Line(7, "esc-down") + Line(9, "esc-up"));
  MainLoopPass();
  EXPECT_EQ(SceneState, SlotMenu);
  EXPECT_FALSE(displayClosed);
  EXPECT_EQ(headless::CountCalls("OpenDisplay"), 2u);  // start-up and one re-opening
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);
}

TEST_F(SlotMenuLoopTest, SwitchingAwayWhileTheMenuWaitsReturnsToTheSameMenu) {
  const std::string pointer = MoveTo(1, 600, 400);
  headless::LoadScript(pointer);
  const Frame uninterrupted = PictureOf(20, RunMainLoopPasses);
  ASSERT_EQ(uninterrupted.size(), 1024u * 768u);

  StartGame();
  SceneState = SlotMenu;
  headless::LoadScript(pointer + Line(8, "focus-lost") + Line(8, "restore") +
                       ClickOn(22, kSlot1));
  Frame afterReturn;
  headless::SetFrameHook([&](int n) {
    if (n == 21) afterReturn = headless::CaptureFrame();
  });
  MainLoopPass();
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);
  EXPECT_EQ(headless::CountCalls("OpenDisplay"), 2u);
  EXPECT_TRUE(afterReturn == uninterrupted);
  // The names were kept: slot 1 still counts as used.
  EXPECT_EQ(headless::FrameCount(), 26);
  EXPECT_EQ(SceneState, StartConfirm);
  EXPECT_EQ(currentSlotLabel, u"Spiel 1");
}

}  // namespace

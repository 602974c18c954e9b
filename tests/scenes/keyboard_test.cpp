// Playing with the keyboard alone: Tab, Shift+Tab and the arrows move the pointer over each
// scene's elements, Space and Enter click, typed letters, Backspace and Enter give the name
// entry's keys, and Space and Enter end the intro. All of it goes through the pointer, the
// click detector and the Escape release edge that the mouse and Escape use.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/core/input_events.h"
#include "profiles/profile_store.h"
#include "scenes/intro.h"
#include "scenes/name_entry.h"
#include "scenes/slot_menu.h"
#include "scenes/start_confirm.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/input_script.h"

namespace {

using keys::Key;
using keys::Line;
using keys::Spot;
using keys::Typed;

const std::string kBom = "\xEF\xBB\xBF\r\n";

// The quads of the name entry's letter keys, as the name buffer stores them.
constexpr int32_t LetterQuad(int k) { return 48 + 4 * k; }
constexpr int kSmall = 26;  // index of 'a'

class KeyboardTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartScreen();
  }

  // A fresh run of the whole program from the menu, in a scratch folder, so that saved names
  // land in a profiles file of the test's own.
  void StartAtTheMenu() {
    folder_ = std::make_unique<testfiles::ScratchFolder>("lumora-keyboard");
    headless::Reset();
    ResetMainLoop();
    RunGameStartup();
    SceneState = SlotMenu;
  }

  std::string Profiles() const { return testfiles::ReadBytes("Data/Profiles.cfg"); }

  std::unique_ptr<testfiles::ScratchFolder> folder_;
};

// Each press of a key in presentation 2k is let go in 2k + 1 and moves the pointer in frame
// 2k + 1, so the pointer of step i (0-based) shows in frame 3 + 2i.
std::string Steps(const std::vector<std::string>& keys, int firstAt = 2) {
  std::string script;
  for (size_t i = 0; i < keys.size(); ++i) {
    const int at = firstAt + 2 * static_cast<int>(i);
    if (keys[i] == "shift-tab") {
      script += Line(at, "key-down lshift") + Key(at, "tab") + Line(at + 1, "key-up lshift");
    } else {
      script += Key(at, keys[i]);
    }
  }
  return script;
}

std::vector<Spot> PointerAtSteps(const keys::Trace& trace, size_t steps, int firstAt = 2) {
  std::vector<Spot> spots;
  for (size_t i = 0; i < steps; ++i)
    spots.push_back(trace.pointer[static_cast<size_t>(firstAt + 1 + 2 * static_cast<int>(i))]);
  return spots;
}

TEST_F(KeyboardTest, TabVisitsTheMenuInReadingOrderAndWrapsAround) {
  const std::vector<std::string> steps = {"tab", "tab", "tab", "tab", "tab", "tab", "tab",
                                          "tab", "shift-tab", "shift-tab", "down", "up", "up"};
  headless::LoadScript(Steps(steps));
  const int last = 3 + 2 * static_cast<int>(steps.size());
  const keys::Trace trace = keys::TraceFrames(last, [] { RunSlotMenu(); });
  using namespace keys;
  EXPECT_EQ(PointerAtSteps(trace, steps.size()),
            (std::vector<Spot>{MenuSlot(1), MenuSlot(2), MenuSlot(3), kCopyButton, kDeleteButton,
                               kOptionsButton, kQuitButton, MenuSlot(1), kQuitButton,
                               kOptionsButton, kQuitButton, kOptionsButton, kDeleteButton}));
  EXPECT_EQ(trace.pointer[1], (Spot{0, 0}));  // from the corner, where it starts
  EXPECT_EQ(headless::FrameCount(), last + 1);  // no element took a click
}

TEST_F(KeyboardTest, MenuWithTheOptionsButtonReachedByShiftTab) {
  // Shift+Tab from no element goes to the last (quit), once more to options.
  headless::LoadScript(Steps({"shift-tab", "shift-tab"}));
  const keys::Trace trace = keys::TraceFrames(8, [] { RunSlotMenu(); });
  EXPECT_EQ(trace.pointer[5], keys::kOptionsButton);
  EXPECT_TRUE(golden::MatchesGolden(trace.picture, "keys-menu-options"));
}

TEST_F(KeyboardTest, ArrowsMoveByRowAndColumnInTheNameEntry) {
  NameBuffer.letterCount = 2;
  NameBuffer.letterQuad = {LetterQuad(0), LetterQuad(kSmall + 1)};  // "Ab": erase and save show
  const std::vector<std::string> steps = {"down", "down", "right", "down", "down", "left",
                                          "up",   "down", "down",  "down", "right", "right",
                                          "left", "up",   "up"};
  headless::LoadScript(Steps(steps));
  const int last = 3 + 2 * static_cast<int>(steps.size());
  const keys::Trace trace = keys::TraceFrames(last, [] { RunNameEntry(); });
  using namespace keys;
  const int kN = 13;
  const int kO = 14;
  const int kB = 1;
  EXPECT_EQ(PointerAtSteps(trace, steps.size()),
            (std::vector<Spot>{
                kBackKey,                   // down from the corner: the first row below
                LetterKey(0),               // A, the key nearest the back key's middle
                LetterKey(kB),              // right: the next key
                LetterKey(kO),              // down: the same column
                LetterKey(kSmall + 1),      // b
                LetterKey(kSmall),          // left: a
                LetterKey(kN),              // up: N
                LetterKey(kSmall),          // a
                LetterKey(kSmall + kN),     // n, the last row of the grid
                kEraseKey,                  // the button row, nearest in x
                kSaveKey,                   // right
                kBackKey,                   // right from the last element wraps to the first
                kSaveKey,                   // left from the first wraps to the last
                LetterKey(kSmall + kN + 11),  // up from save: y, nearest in x
                LetterKey(kSmall + 11),     // l
            }));
  EXPECT_EQ(NameBuffer.letterCount, 2);  // moving clicks nothing
  EXPECT_TRUE(golden::MatchesGolden(trace.picture, "keys-names-grid"));
}

TEST_F(KeyboardTest, TheConfirmationsOnlyElementIsReachedFromEverywhere) {
  currentSlotLabel = u"Spiel 2";
  slotNames = {u"", u"Lumora", u""};
  headless::LoadScript(Steps({"tab", "down", "shift-tab", "left"}));
  const keys::Trace trace = keys::TraceFrames(10, [] { RunStartConfirm(); });
  for (int frame : {3, 5, 7, 9}) EXPECT_EQ(trace.pointer[static_cast<size_t>(frame)], keys::kConfirmBack);
  EXPECT_TRUE(golden::MatchesGolden(trace.picture, "keys-confirm-back"));
}

TEST_F(KeyboardTest, SpaceAndEnterClickTheElementUnderThePointerOnRelease) {
  struct Case {
    const char* key;
    int downAt;
    int upAt;
    int clickedIn;  // the frame that sees Clicked; the scene returns at its end
  };
  // Tab in presentation 2 puts the pointer on slot 1 in frame 3. A key held from presentation
  // 4 to 9 holds the button in frames 5 to 9 and clicks in frame 10; a tap shorter than a
  // frame still holds it down for two polls and clicks in frame 7.
  const Case cases[] = {{"space", 4, 9, 10}, {"enter", 4, 9, 10}, {"kp-enter", 4, 9, 10},
                        {"space", 4, 4, 7},  {"enter", 4, 5, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " down " + std::to_string(c.downAt) + " up " +
                 std::to_string(c.upAt));
    headless::Reset();
    StartScreen();
    ClickState = Idle;
    headless::LoadScript(Key(2, "tab") + Line(c.downAt, std::string("key-down ") + c.key) +
                         Line(c.upAt, std::string("key-up ") + c.key));
    int32_t result = -1;
    keys::TraceFrames(50, [&] { result = RunSlotMenu(); });
    EXPECT_EQ(result, 0);  // slot 1, empty
    EXPECT_EQ(headless::FrameCount(), c.clickedIn);
  }
}

TEST_F(KeyboardTest, SpaceOverNoElementClicksNothing) {
  headless::LoadScript(Key(2, "space") + Key(6, "enter") + Steps({"tab"}, 10) + Key(14, "space"));
  const keys::Trace trace = keys::TraceFrames(20, [] { RunStartConfirm(); });
  EXPECT_EQ(headless::FrameCount(), 17);  // only the press on the back button acted
  EXPECT_EQ(trace.pointer[11], keys::kConfirmBack);
}

TEST_F(KeyboardTest, TabAndEnterLeadIntoTheNameEntryOfSlot1AndEscapeBack) {
  StartAtTheMenu();
  // Tab (frame 3), Enter held in presentations 4 to 5: the menu takes the click in frame 7.
  // Escape in the name entry (seen in frame 13) returns to the menu; Escape there ends.
  headless::LoadScript(Key(2, "tab") + Key(4, "enter") + Line(10, "key-down esc") +
                       Line(12, "key-up esc") + Line(16, "esc-down") + Line(18, "esc-up"));
  std::vector<int32_t> states(1, -1);
  std::u16string slotInNameEntry;
  const auto note = [&](int n) {
    states.push_back(SceneState);
    if (n == 9) slotInNameEntry = currentSlotLabel;
  };
  EXPECT_EQ(keys::RunUntilExitWithin(100, [] { RunMainLoop(); }, note), 0);
  EXPECT_EQ(headless::FrameCount(), 19);
  std::vector<int32_t> expected(20, SlotMenu);
  expected[0] = -1;
  std::fill(expected.begin() + 8, expected.begin() + 14, NameEntry);
  EXPECT_EQ(states, expected);
  EXPECT_EQ(slotInNameEntry, u"Spiel 1");
}

TEST_F(KeyboardTest, ANameTypedErasedAndSavedWithEnter) {
  StartAtTheMenu();
  // Tab and Enter open slot 1's name entry and leave the pointer over its back key. Then "L"
  // and "r" come from key presses, "umo" from an input method in one piece, Backspace takes
  // the "r" away and Enter saves, whatever lies under the pointer.
  headless::LoadScript(Key(2, "tab") + Key(4, "enter") + Typed(9, "L") +
                       Line(11, "text umo") + Typed(12, "r") + Key(14, "backspace") +
                       Key(16, "enter") + Line(70, "esc-down") + Line(72, "esc-up"));
  std::array<std::u16string, 3> namesInMenu;
  const auto note = [&](int n) {
    if (n == 60) namesInMenu = slotNames;
  };
  EXPECT_EQ(keys::RunUntilExitWithin(200, [] { RunMainLoop(); }, note), 0);
  EXPECT_EQ(Profiles(), kBom + "[Spiel 1]\r\nProfileName = Lumo\r\n");
  EXPECT_EQ(namesInMenu, (std::array<std::u16string, 3>{u"Lumo", u"", u""}));
}

TEST_F(KeyboardTest, TenLettersAtMostAndOneEraseTakesTheTenth) {
  StartAtTheMenu();
  // Slot 3 by Tab, Tab, Tab and Space; twelve letters typed in one piece.
  int32_t mostLetters = 0;
  const auto note = [&](int) { mostLetters = std::max(mostLetters, NameBuffer.letterCount); };
  headless::LoadScript(Steps({"tab", "tab", "tab", "space"}) + Line(14, "text abcdefghijKL") +
                       Key(16, "backspace") + Key(18, "enter") + Line(100, "esc-down") +
                       Line(102, "esc-up"));
  EXPECT_EQ(keys::RunUntilExitWithin(200, [] { RunMainLoop(); }, note), 0);
  EXPECT_EQ(mostLetters, 10);
  EXPECT_EQ(Profiles(), kBom + "[Spiel 3]\r\nProfileName = abcdefghi\r\n");
}

TEST_F(KeyboardTest, TheLetterIsTheOneTheKeyboardLayoutTypes) {
  StartAtTheMenu();
  // The key in the place of a US 'y' types "z" on a German layout, and the other way round;
  // digits, umlauts, accented letters and punctuation are not on the grid and do nothing.
  headless::LoadScript(Steps({"tab", "space"}) + Line(8, "key-down y") + Line(8, "text z") +
                       Line(9, "key-up y") + Line(10, "key-down z") + Line(10, "text y") +
                       Line(11, "key-up z") + Typed(12, "1") + Typed(14, "\xC3\xA4") +
                       Typed(16, "!") + Line(18, "text \xC3\x89t\xC3\xA9") + Key(20, "enter") +
                       Line(70, "esc-down") + Line(72, "esc-up"));
  EXPECT_EQ(keys::RunUntilExitWithin(200, [] { RunMainLoop(); }), 0);
  EXPECT_EQ(Profiles(), kBom + "[Spiel 1]\r\nProfileName = zyt\r\n");
}

TEST_F(KeyboardTest, AHeldKeyActsOncePerPress) {
  StartAtTheMenu();
  // 'q' held: the system repeats the key and its text; one q. Then w and e; Backspace held
  // with repeats takes only the e.
  std::string script = Steps({"tab", "space"}) + Line(8, "key-down q") + Line(8, "text q");
  for (int at = 9; at <= 14; ++at) script += Line(at, "key-repeat q") + Line(at, "text q");
  script += Line(15, "key-up q") + Typed(16, "w") + Typed(17, "e") + Line(18, "key-down backspace");
  for (int at = 19; at <= 40; ++at) script += Line(at, "key-repeat backspace");
  script += Line(41, "key-up backspace") + Key(43, "enter") + Line(90, "esc-down") +
            Line(92, "esc-up");
  headless::LoadScript(script);
  EXPECT_EQ(keys::RunUntilExitWithin(200, [] { RunMainLoop(); }), 0);
  EXPECT_EQ(Profiles(), kBom + "[Spiel 1]\r\nProfileName = qw\r\n");
}

TEST_F(KeyboardTest, LettersTypedRightAfterTheClickWaitForTheNameEntry) {
  StartAtTheMenu();
  // "Hi" is typed in the presentation that lets Enter go, long before the name entry shows;
  // letters typed in the menu before that do nothing.
  headless::LoadScript(Typed(2, "x") + Key(4, "tab") + Key(6, "enter") + Line(7, "text Hi") +
                       Key(30, "enter") + Line(60, "esc-down") + Line(62, "esc-up"));
  EXPECT_EQ(keys::RunUntilExitWithin(200, [] { RunMainLoop(); }), 0);
  EXPECT_EQ(Profiles(), kBom + "[Spiel 1]\r\nProfileName = Hi\r\n");
}

TEST_F(KeyboardTest, SpaceEnterAndEscapeEndTheIntroOnRelease) {
  for (const char* key : {"space", "enter", "kp-enter", "esc"}) {
    SCOPED_TRACE(key);
    headless::Reset();
    StartScreen();
    headless::LoadScript(Line(10, std::string("key-down ") + key) +
                         Line(30, std::string("key-up ") + key));
    int32_t result = -1;
    keys::TraceFrames(100, [&] { result = RunIntroScene(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(headless::FrameCount(), 31);  // on the release, not the press
    EXPECT_EQ(headless::CountSoundCalls("StopSound(0)"), 1u);
  }
}

TEST_F(KeyboardTest, KeysHeldFromTheIntroIntoTheMenuNeitherQuitNorClick) {
  // The pointer rests on the quit button. Space or Enter pressed in the intro is still down
  // when the intro ends by time (27 frames of a second); let go in the menu it is neither
  // the menu's Escape (which would quit) nor a click on quit. Escape then ends the program.
  for (const char* key : {"space", "enter"}) {
    SCOPED_TRACE(key);
    headless::Reset();
    ResetMainLoop();
    StartScreen();
    SceneState = Intro;
    ClickState = Idle;
    displayClosed = false;
    core::OnMouseMotion(keys::kQuitButton.x, keys::kQuitButton.y);
    PollMouse();
    headless::SetMsPerFrame(1000.0);
    headless::LoadScript(Line(5, std::string("key-down ") + key) +
                         Line(40, std::string("key-up ") + key) + Line(50, "esc-down") +
                         Line(52, "esc-up"));
    std::vector<int32_t> clickStates;
    const auto note = [&](int n) {
      if (n >= 38) clickStates.push_back(ClickState);
    };
    EXPECT_EQ(keys::RunUntilExitWithin(200, [] { RunMainLoop(); }, note), 0);
    EXPECT_EQ(headless::FrameCount(), 53);
    EXPECT_THAT(clickStates, testing::Each(Idle));
  }
}

TEST_F(KeyboardTest, AKeyAndTheMouseButtonAtOnceAreOneLeftButton) {
  // The mouse presses on slot 2 and Space joins in; the mouse lets go first: the click comes
  // when the last of them lets go.
  headless::LoadScript(keys::MoveTo(2, keys::MenuSlot(2)) + Line(2, "down") +
                       Line(3, "key-down space") + Line(5, "up") + Line(8, "key-up space"));
  int32_t result = -1;
  keys::TraceFrames(50, [&] { result = RunSlotMenu(); });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(headless::FrameCount(), 9);
}

TEST_F(KeyboardTest, ALetterTypedWhileTheMouseButtonIsHeldFollowsTheMouseClick) {
  NameBuffer.letterCount = 0;
  // The mouse holds the B key while "a" is typed; B comes first, then the a.
  headless::LoadScript(keys::MoveTo(2, keys::LetterKey(1)) + Line(2, "down") + Typed(3, "a") +
                       Line(6, "up"));
  const keys::Trace trace = keys::TraceFrames(30, [&] {
    for (;;) HandleNameEntryResult(RunNameEntry());
  });
  EXPECT_EQ(NameBuffer.letterCount, 2);
  EXPECT_EQ(NameBuffer.letterQuad[0], LetterQuad(1));
  EXPECT_EQ(NameBuffer.letterQuad[1], LetterQuad(kSmall));
  EXPECT_EQ(trace.pointer[30], keys::LetterKey(kSmall));
}

TEST_F(KeyboardTest, NothingTypedOrPressedBeforeASwitchActsAfterIt) {
  // The name entry holds "Ab"; the pointer rests over letter C. The player switches away in
  // presentation 5 and comes back at once; afterwards no letter is added, none erased and
  // nothing saved.
  struct Case {
    const char* what;
    std::string script;
  };
  const std::string away = Line(5, "focus-lost");
  const std::string back = Line(5, "restore");
  const Case cases[] = {
      {"letters typed in the frame of the switch", Typed(5, "xyz") + away + back},
      {"Backspace pressed in the frame of the switch", Key(5, "backspace") + away + back},
      {"Enter pressed in the frame of the switch", Key(5, "enter") + away + back},
      {"Space pressed while away, let go after the return",
       away + Line(5, "key-down space") + back + Line(8, "key-up space")},
      {"a letter typed while away", away + Line(5, "text q") + back},
      {"Space held from before the switch, let go after the return",
       Line(3, "key-down space") + away + back + Line(8, "key-up space")},
      {"Enter held from before the switch, let go after the return",
       Line(3, "key-down enter") + away + back + Line(8, "key-up enter")},
  };
  testfiles::ScratchFolder folder("lumora-keyboard-switch");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Reset();
    StartScreen();
    displayClosed = false;
    ClickState = Idle;
    SceneState = NameEntry;
    NameBuffer.letterCount = 2;
    NameBuffer.letterQuad = {LetterQuad(0), LetterQuad(kSmall + 1)};
    headless::LoadScript(keys::MoveTo(1, keys::LetterKey(2)) + c.script);
    keys::TraceFrames(30, [] {
      for (;;) MainLoopPass();
    });
    EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);  // the switch did happen
    EXPECT_EQ(SceneState, NameEntry);
    EXPECT_EQ(NameBuffer.letterCount, 2);
  }
}

TEST_F(KeyboardTest, EscapeStillWinsOverATypedKeysClickInTheSameFrame) {
  NameBuffer.letterCount = 1;
  NameBuffer.letterQuad = {LetterQuad(0)};
  // "b" is clicked in frame 5 (typed in presentation 2: pressed in 3 and 4, let go in 5);
  // Escape let go in presentation 4 is seen in frame 5 too and returns 0.
  headless::LoadScript(Typed(2, "b") + Line(2, "key-down esc") + Line(4, "key-up esc"));
  int32_t result = -1;
  keys::TraceFrames(50, [&] { result = RunNameEntry(); });
  EXPECT_EQ(result, LetterResultEscape);
  EXPECT_EQ(headless::FrameCount(), 5);
}

}  // namespace

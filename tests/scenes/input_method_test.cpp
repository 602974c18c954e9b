// Typing through an input method: the system's text input is on only while the name entry is
// shown (with the input method's window on the name bar), the keys an input method works with
// are its own while it composes, and committed text types its letters as a keyboard does.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/input_events.h"
#include "scenes/name_entry.h"
#include "scenes/slot_menu.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/input_script.h"

namespace {

using keys::Key;
using keys::Line;
using keys::Typed;

const std::string kBom = "\xEF\xBB\xBF\r\n";

// Tab and Space in the menu open slot 1's name entry; it is shown from frame 6 on.
const std::string kOpenSlot1 = Key(2, "tab") + Key(4, "space");

class InputMethodTest : public GameTest {
 protected:
  // The whole program from the menu, in a scratch folder of the test's own.
  void StartAtTheMenu() {
    folder_ = std::make_unique<testfiles::ScratchFolder>("lumora-input-method");
    headless::Reset();
    ResetMainLoop();
    RunGameStartup();
    SceneState = SlotMenu;
  }

  // Runs the script from the menu until the program ends (Escape in the menu).
  std::string ProfilesAfter(const std::string& script) {
    StartAtTheMenu();
    headless::LoadScript(script);
    EXPECT_EQ(keys::RunUntilExitWithin(400, [] { RunMainLoop(); }), 0);
    return testfiles::ReadBytes("Data/Profiles.cfg");
  }

  std::unique_ptr<testfiles::ScratchFolder> folder_;
};

TEST_F(InputMethodTest, TextInputIsOnOnlyWhileTheNameEntryIsShown) {
  StartAtTheMenu();
  // Name entry from frame 6; the player switches away in 20 and comes back at once; Escape
  // in 40 goes back to the menu.
  headless::LoadScript(kOpenSlot1 + Line(20, "focus-lost") + Line(20, "restore") +
                       Key(40, "esc"));
  std::vector<bool> on;
  std::vector<int> scene;
  std::vector<core::TextLine> line;
  keys::RunUntilExitWithin(60, [] { RunMainLoop(); }, [&](int) {
    on.push_back(headless::TextInputOn());
    line.push_back(headless::TextInputLine());
    scene.push_back(SceneState);
  });
  ASSERT_EQ(on.size(), 61u);
  // The hook runs as frame n presents the picture of frame n - 1 (index n - 1 holds frame
  // n's view, scene[i] the scene that runs frame i + 1). Text input is on while the name
  // entry's picture is shown: from its first frame's drawing to the mouse poll of the first
  // frame after it. The frame after the return has not drawn the name entry again yet.
  const core::TextLine nameBar{250, 100, 250, 30};
  int shown = 0;
  for (size_t n = 2; n <= 60; ++n) {
    SCOPED_TRACE(n);
    const bool nameEntryShown = scene[n - 2] == NameEntry && n != 21;
    EXPECT_EQ(on[n - 1], nameEntryShown);
    if (!on[n - 1]) continue;
    ++shown;
    EXPECT_EQ(line[n - 1], nameBar);
  }
  EXPECT_GT(shown, 20);
  EXPECT_EQ(headless::CountCalls("OpenWindow"), 1u);  // the switch did happen
}

TEST_F(InputMethodTest, KeysPressedWhileComposingBelongToTheInputMethod) {
  // "x" is typed; then, while "ni" is composed, Enter (which would save "x"), Space (which
  // would click x again), Backspace (which would erase it), Escape (which would leave), Tab
  // and the arrows (which would move the pointer) do nothing. The input method commits "Ab",
  // and Enter saves "xAb".
  std::string script = kOpenSlot1 + Typed(8, "x") + Line(10, "compose ni");
  int at = 11;
  for (const char* key : {"enter", "kp-enter", "space", "backspace", "esc", "tab", "left"}) {
    script += Key(at, key);
    at += 2;
  }
  script += Line(at, "compose-end") + Line(at, "text Ab") + Key(at + 2, "enter") +
            Key(at + 40, "esc");
  EXPECT_EQ(ProfilesAfter(script), kBom + "[Spiel 1]\r\nProfileName = xAb\r\n");
}

TEST_F(InputMethodTest, CompositionFollowedByEnterSavesNothing) {
  // Enter commits or ends what the input method composes; the name entry stays open with its
  // letter, and Escape twice leaves it and the game without a save.
  const std::string script = kOpenSlot1 + Typed(8, "q") + Line(10, "compose \xE4\xBD\xA0") +
                             Line(11, "key-down enter") + Line(12, "compose-end") +
                             Line(12, "key-up enter") + Key(20, "esc") + Key(50, "esc");
  EXPECT_EQ(ProfilesAfter(script), "");
}

TEST_F(InputMethodTest, CommittedTextTypesItsGridLettersOnly) {
  // A composition of 1,000 characters, then commits of what the grid lacks (an emoji, letters
  // with combining accents, CJK, digits), then "A" and "b" committed while Backspace and then
  // an arrow are held, whose repeats type nothing: the commits are not taken for their text.
  std::string composed;
  for (int i = 0; i < 1000; ++i) composed += "\xE3\x81\x82";  // HIRAGANA LETTER A
  std::string script = kOpenSlot1 + Line(8, "compose " + composed) + Line(9, "key-down enter") +
                       Line(9, "compose-end") + Line(10, "key-up enter") +
                       Line(11, "text \xF0\x9F\x98\x80") +              // an emoji
                       Line(12, "text e\xCC\x81o\xCC\x88\xCC\xA3") +  // e and o with accents
                       Line(13, "text \xE5\x90\x8D\xE5\x89\x8D") + Line(14, "text 42") +
                       Line(16, "key-down backspace");
  for (int at = 17; at <= 20; ++at) script += Line(at, "key-repeat backspace");
  script += Line(20, "text A") + Line(21, "key-up backspace") + Line(24, "key-down right");
  for (int at = 25; at <= 28; ++at) script += Line(at, "key-repeat right");
  script += Line(28, "text b") + Line(29, "key-up right") + Key(40, "enter") + Key(80, "esc");
  EXPECT_EQ(ProfilesAfter(script), kBom + "[Spiel 1]\r\nProfileName = Ab\r\n");
}

TEST_F(InputMethodTest, TheTextOfARepeatedLetterIsDroppedWhateverItsCase) {
  // 'q' held with Shift: its repeats type "Q", which is the repeat's own text; one Q.
  std::string script = kOpenSlot1 + Line(8, "key-down lshift") + Line(8, "key-down q") +
                       Line(8, "text Q");
  for (int at = 9; at <= 12; ++at) script += Line(at, "key-repeat q") + Line(at, "text Q");
  script += Line(13, "key-up q") + Line(13, "key-up lshift") + Key(16, "enter") + Key(60, "esc");
  EXPECT_EQ(ProfilesAfter(script), kBom + "[Spiel 1]\r\nProfileName = Q\r\n");
}

TEST_F(InputMethodTest, AComposingInputMethodLetsGoWhenTheGameIsSwitchedAway) {
  // The player switches away in the middle of a composition; back in the name entry, Enter
  // saves again.
  const std::string script = kOpenSlot1 + Typed(8, "z") + Line(10, "compose ni") +
                             Line(12, "focus-lost") + Line(12, "restore") + Key(20, "enter") +
                             Key(60, "esc");
  EXPECT_EQ(ProfilesAfter(script), kBom + "[Spiel 1]\r\nProfileName = z\r\n");
}

}  // namespace

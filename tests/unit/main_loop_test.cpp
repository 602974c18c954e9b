// The scene machine: every transition, the music calls and the slot-name reloads.
#include <gmock/gmock.h>

#include "profiles/profile_store.h"
#include "scenes/name_entry.h"
#include "shell/screen.h"
#include "shell/startup.h"
#include "tests/support/game_fixture.h"

namespace {

using MainLoopTest = GameTest;

// One result of the slot menu and the state it has to leave behind.
struct MenuCase {
  int32_t result;
  const char16_t* label;  // nullptr: unchanged
  // True where the letter count must drop from the 3 set beforehand to 0.
  bool bufferEmptied;
  int32_t nextState;
};

TEST_F(MainLoopTest, SlotMenuResults) {
  // Results 0 to 5 come in pairs, and result / 2 gives the slot counted from zero: 5 / 2 = 2 is
  // the third slot, "Spiel 3". The even result of a pair opens the name entry with an empty
  // buffer, the odd one goes to the start confirmation and keeps the buffer. Results 6 to 8 change
  // none of the three values.
  const MenuCase cases[] = {
      {0, u"Spiel 1", true, NameEntry},     {1, u"Spiel 1", false, StartConfirm},
      {2, u"Spiel 2", true, NameEntry},     {3, u"Spiel 2", false, StartConfirm},
      {4, u"Spiel 3", true, NameEntry},     {5, u"Spiel 3", false, StartConfirm},
      {6, nullptr, false, SlotMenu},        {7, nullptr, false, SlotMenu},
      {8, nullptr, false, SlotMenu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    // The three globals are set again for each case because the case before has changed them.
    // "before" and 3 are values no case writes, so an untouched field can be told from a written
    // one.
    SceneState = SlotMenu;
    currentSlotLabel = u"before";
    NameBuffer.letterCount = 3;
    ApplySlotMenuResult(c.result);
    EXPECT_EQ(SceneState, c.nextState);
    EXPECT_EQ(currentSlotLabel, c.label ? std::u16string(c.label) : u"before");
    EXPECT_EQ(NameBuffer.letterCount, c.bufferEmptied ? 0 : 3);
  }
}

TEST_F(MainLoopTest, QuitButtonEndsTheProgram) {
  SceneState = SlotMenu;
  // Result 9 ends the program instead of choosing a next scene, so it runs inside RunUntilExit and
  // has no row in the table above.
  EXPECT_EQ(RunUntilExit([] { ApplySlotMenuResult(9); }), 0);
  EXPECT_EQ(headless::CountCalls("CloseAllWindows"), 1u);  // shutdown ran
}

TEST_F(MainLoopTest, LaterChoiceReplacesTheSlotLabel) {
  ApplySlotMenuResult(2);
  // The first choice has moved on to the name entry, so the state is put back to the menu before
  // the second choice.
  SceneState = SlotMenu;
  ApplySlotMenuResult(5);
  EXPECT_EQ(currentSlotLabel, u"Spiel 3");
}

TEST_F(MainLoopTest, EnglishCaptionsGiveEnglishSlotLabels) {
  GameSettings.language = u"English";
  // The captions have to be loaded again after the language changes, because the slot label is
  // taken from them. Result 3 belongs to the second slot and now gives "Game 2" instead of "Spiel
  // 2".
  InitCaptions();
  ApplySlotMenuResult(3);
  EXPECT_EQ(currentSlotLabel, u"Game 2");
}

TEST_F(MainLoopTest, IntroAndStartConfirmResults) {
  struct Case {
    int32_t from;
    int32_t result;
    int32_t to;
  };
  const Case cases[] = {
      {Intro, 0, SlotMenu},        {Intro, -1, Intro},          {StartConfirm, 0, SlotMenu},
      {StartConfirm, 2, SlotMenu}, {StartConfirm, 1, StartConfirm}, {StartConfirm, 7, StartConfirm},
  };
  for (const auto& c : cases) {
    SceneState = c.from;
    // The two scenes have separate result functions, so the starting scene also decides which one
    // is called.
    if (c.from == Intro) {
      ApplyIntroResult(c.result);
    } else {
      ApplyStartConfirmResult(c.result);
    }
    EXPECT_EQ(SceneState, c.to) << "from " << c.from << " result " << c.result;
  }
}

TEST_F(MainLoopTest, NameEntryResults) {
  // Escape and back empty the buffer and return to the menu.
  for (int32_t result : {0, 1}) {
    // The first round ends in the menu with an empty buffer, so both values are set again for the
    // second.
    SceneState = NameEntry;
    NameBuffer.letterCount = 2;
    HandleNameEntryResult(result);
    EXPECT_EQ(SceneState, SlotMenu);
    EXPECT_EQ(NameBuffer.letterCount, 0);
  }
  // Letters and erase stay in the name entry; unknown results change nothing.
  SceneState = NameEntry;
  // A letter's result is 2 plus its place in the grid, where A to Z take 0 to 25 and a to z take
  // 26 to 51. U is 2 + 20 = 22 and d is 2 + 26 + 3 = 31. The letters therefore end at 53, and 100
  // erases the last one: A, B, U, erase, d leaves "ABd".
  HandleNameEntryResult(2);                 // A
  HandleNameEntryResult(3);                 // B
  HandleNameEntryResult(2 + 20);            // U
  HandleNameEntryResult(100);               // erase U
  HandleNameEntryResult(2 + 26 + 3);        // d
  // 54 is the first value past z, and 99 lies just below the erase result.
  for (int32_t ignored : {-1, 54, 99, 102}) HandleNameEntryResult(ignored);
  EXPECT_EQ(SceneState, NameEntry);
  EXPECT_EQ(NameBuffer.letterCount, 3);
  EXPECT_EQ(BuildProfileName(), u"ABd");
}

TEST_F(MainLoopTest, TenLettersAtMostAndEraseBelowZeroIsHarmless) {
  NameBuffer.letterCount = 0;
  // Erasing in an empty buffer must leave the count at 0 and not take it to -1.
  HandleNameEntryResult(100);
  EXPECT_EQ(NameBuffer.letterCount, 0);
  for (int i = 0; i < 11; ++i) HandleNameEntryResult(2 + i);  // A..K: K is ignored
  EXPECT_EQ(NameBuffer.letterCount, 10);
  EXPECT_EQ(BuildProfileName(), u"ABCDEFGHIJ");
  // The erase takes away J, the tenth letter. Had the ignored K been counted after all, J would
  // still be there.
  HandleNameEntryResult(100);
  EXPECT_EQ(BuildProfileName(), u"ABCDEFGHI");
}

TEST_F(MainLoopTest, LetterCharCoversTheGridAndNothingElse) {
  // The codes run in steps of 4 from 48, so the letter at place k has 48 + 4 * k: U is 48 + 80 =
  // 128, a is 48 + 104 = 152 and z is 48 + 204 = 252.
  EXPECT_EQ(LetterChar(48), u"A");
  EXPECT_EQ(LetterChar(128), u"U");
  EXPECT_EQ(LetterChar(148), u"Z");
  EXPECT_EQ(LetterChar(152), u"a");
  EXPECT_EQ(LetterChar(252), u"z");
  // Codes between two steps, such as 49 or 150, are no letters, and neither is 256, the step right
  // after z.
  for (int32_t other : {0, 47, 49, 50, 150, 151, 153, 253, 256, -48}) EXPECT_EQ(LetterChar(other), u"") << other;
}

TEST_F(MainLoopTest, MusicStartsOncePerTrackAndIntroStopsOnEveryMenuPass) {
  EnterIntro();
  EnterIntro();
  // ElementsAre compares the whole log, so a second PlaySound from the repeated EnterIntro would
  // fail here.
  EXPECT_THAT(headless::SoundCalls(), ::testing::ElementsAre("PlaySound(0,1)"));
  // Three passes start the menu track once but stop the intro track three times.
  for (int pass = 0; pass < 3; ++pass) EnterSlotMenu();
  EXPECT_THAT(headless::SoundCalls(),
              ::testing::ElementsAre("PlaySound(0,1)", "PlaySound(1,1)", "StopSound(0)",
                                     "StopSound(0)", "StopSound(0)"));
}

TEST_F(MainLoopTest, IntroMusicStartsBeforeTheFirstIntroFrameAndStopsAtTheMenu) {
  headless::Reset();
  size_t soundCallsAtFirstFrame = 0;
  bool introTrackPlayingAtFirstFrame = false;
  // The hook captures locals by reference, so they must outlive RunUntilExit. Leaving early on
  // frames other than 1 keeps the values as they were at the first frame.
  headless::SetFrameHook([&](int frame) {
    if (frame != 1) return;
    soundCallsAtFirstFrame = headless::SoundCalls().size();
    introTrackPlayingAtFirstFrame = headless::CountSoundCalls("PlaySound(0,1)") == 1;
  });
  // Two separate presses of Escape: the first leaves the intro and the second ends the program
  // from the menu.
  headless::LoadScript("frame 1 esc-down\nframe 3 esc-up\nframe 5 esc-down\nframe 7 esc-up\n");
  EXPECT_EQ(RunUntilExit([] { RunGame(); }), 0);
  EXPECT_TRUE(introTrackPlayingAtFirstFrame);
  EXPECT_GE(soundCallsAtFirstFrame, 1u);
  // Escape in the intro stops the track; the menu starts its own and stops the intro again.
  std::vector<std::string> calls;
  // The load entries are dropped, so that the order of starts, stops and shutdown is compared
  // alone.
  for (const auto& c : headless::SoundCalls())
    if (!c.starts_with("LoadSound")) calls.push_back(c);
  EXPECT_THAT(calls, ::testing::ElementsAre("PlaySound(0,1)", "StopSound(0)", "PlaySound(1,1)",
                                            "StopSound(0)", "ShutdownSound"));
}

TEST_F(MainLoopTest, NoSceneRunsWhileTheDisplayIsInactive) {
  headless::Reset();
  InitSettings();
  InitLayout();
  InitCaptions();
  // The display never opened: the pass suspends without running the intro.
  headless::LoadScript("frame 0 restore\n");
  MainLoopPass();
  // No frame, no intro track and an unchanged scene together show that the pass ended before the
  // intro was entered.
  EXPECT_EQ(headless::FrameCount(), 0);
  EXPECT_TRUE(displayClosed);
  EXPECT_EQ(SceneState, Intro);
  EXPECT_EQ(headless::CountSoundCalls("PlaySound(0,1)"), 0u);
}

}  // namespace

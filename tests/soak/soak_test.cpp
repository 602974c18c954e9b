// Long play in one process: thousands of scene changes and hundreds of suspensions through the
// real main loop on the headless backend; memory, descriptors and platform objects must not
// grow, the profiles file must hold the last saved names, and the menu must look as it did.
// LUMORA_SOAK_PERCENT (1 to 100, default 100) shortens the run for slow builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "assets/fonts.h"
#include "platform/core/sound_core.h"
#include "platform/core/sprite_store.h"
#include "platform/drawing.h"
#include "profiles/profile_store.h"
#include "scenes/name_entry.h"
#include "scenes/slot_menu.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/process_figures.h"
#include "tests/support/test_paths.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_SOAK_ASAN 1
#endif
#endif

namespace {

// The full run: 2,500 rounds of four scene changes each (menu, name entry, menu, start
// confirmation, menu), after the intro's end; 125 suspensions in each of the four scenes.
constexpr int kFullRounds = 2500;
constexpr int kFullSuspensionsPerScene = 125;
// A suspension in each of the three menu-like scenes every this many rounds.
constexpr int kRoundsPerSuspension = kFullRounds / kFullSuspensionsPerScene;
// The intro's suspensions: one every this many frames from frame 5; Escape follows them.
constexpr int kIntroFramesPerSuspension = 10;
// The intro ends by Escape after its suspensions, by time at the latest (1,620 frames).
constexpr int kIntroFrameLimit = 2000;
// A round takes at most 33 presentations (eight actions and three suspensions, three each).
constexpr int kRoundFrameLimit = 40;
// Rounds played before the first measurement: every kind of suspension, save and glyph has
// happened by then.
constexpr int kWarmUpRounds = 40;
#ifndef LUMORA_SOAK_ASAN
// Growth of the resident memory after warm-up that still counts as none: allocator noise.
constexpr long kResidentSlackKb = 1024;
#endif

int SoakPercent() {
  const char* text = std::getenv("LUMORA_SOAK_PERCENT");
  if (!text) return 100;
  const int percent = std::atoi(text);
  return percent < 1 ? 1 : percent > 100 ? 100 : percent;
}

using testsupport::OpenDescriptors;
using testsupport::ResidentKb;

struct Figures {
  long residentKb = 0;
  int descriptors = 0;
  size_t sprites = 0;
  size_t quads = 0;
  int fonts = 0;
  size_t sounds = 0;
};

Figures Measure() {
  Figures f;
  f.residentKb = ResidentKb();
  f.descriptors = OpenDescriptors();
  f.sprites = core::SpriteCount();
  f.quads = core::QuadCount();
  for (int slot = 0; slot < kFontSlotCount; ++slot)
    if (FontHandle(slot) != nullptr) ++f.fonts;
  f.sounds = core::LoadedSoundCount();
  return f;
}

void Print(const char* when, const Figures& f) {
  std::printf("soak %-7s resident %ld kB, descriptors %d, sprites %zu, quads %zu, fonts %d, "
              "sound slots %zu\n",
              when, f.residentKb, f.descriptors, f.sprites, f.quads, f.fonts, f.sounds);
}

// Pointer positions whose painted dot lies on one element only.
constexpr int kSlot2X = 110, kSlot2Y = 155;
constexpr int kEraseX = 583, kEraseY = 400;
constexpr int kSaveX = 743, kSaveY = 400;
constexpr int kBackX = 110, kBackY = 305;

// One player action, three presentations long, and the state it leads to.
struct Step {
  enum Kind { Click, Escape, Suspend } kind;
  int x = 0;
  int y = 0;
  int32_t state = SlotMenu;  // SceneState once the action is taken
  int32_t letters = 0;       // NameBuffer.letterCount then
  bool checkSave = false;    // the confirmation of a fresh save: check the file
};

// A round: slot 2 (free) to the name entry, two or three letters, erase, save, slot 2 (now
// used) to the confirmation, back or Escape to the menu; a suspension in each of the three
// scenes every kRoundsPerSuspension rounds. `name` receives the saved name.
std::vector<Step> Round(int round, std::string& name) {
  const int count = 2 + round % 2;
  std::vector<Step> steps;
  auto suspendHere = [&] {
    if (round % kRoundsPerSuspension == 0) {
      Step s = steps.back();
      s.kind = Step::Suspend;
      s.checkSave = false;
      steps.push_back(s);
    }
  };
  steps.push_back({Step::Click, kSlot2X, kSlot2Y, NameEntry, 0});
  suspendHere();
  name.clear();
  for (int j = 0; j < count; ++j) {
    const int key = (round * 7 + j * 19) % 52;  // every letter key in turn
    steps.push_back({Step::Click, 260 + 50 * (key % 13), 200 + 50 * (key / 13), NameEntry, j + 1});
    if (j < count - 1) name += static_cast<char>(key < 26 ? 'A' + key : 'a' + (key - 26));
  }
  steps.push_back({Step::Click, kEraseX, kEraseY, NameEntry, count - 1});
  steps.push_back({Step::Click, kSaveX, kSaveY, SlotMenu, count - 1});
  suspendHere();
  steps.push_back({Step::Click, kSlot2X, kSlot2Y, StartConfirm, count - 1, true});
  suspendHere();
  if (round % 2 == 0) {
    steps.push_back({Step::Click, kBackX, kBackY, SlotMenu, count - 1});
  } else {
    steps.push_back({Step::Escape, 0, 0, SlotMenu, count - 1});
  }
  return steps;
}

// Thrown from the frame hook to leave the main loop: the run is over or went astray.
struct SoakStop {};

// Plays the rounds from the frame hook, one action every three presentations, and checks
// after each action that the game went where it should.
class Player {
 public:
  Player(int rounds, std::string baseFile)
      : rounds_(rounds), baseFile_(std::move(baseFile)) {}

  void OnFrame(int frame) {
    if (frame > frameLimit_) Fail(frame, "the run did not end within its frames");
    if (SceneState != lastState_) {
      ++sceneChanges_;
      lastState_ = SceneState;
    }
    if (base_ < 0) {
      if (SceneState != SlotMenu) return;  // still in the intro
      base_ = frame;
      frameLimit_ = frame + rounds_ * kRoundFrameLimit;
    }
    const int phase = (frame - base_) % 3;
    if (phase == 0) {
      if (step_ >= steps_.size() && !NextRound()) return;
      Begin(steps_[step_], frame);
    } else if (phase == 1) {
      // The previous action's result has been applied: this is the next scene's first frame.
      if (done_) Check(*done_, frame);
      done_.reset();
      if (step_ == 0 && round_ == std::min(kWarmUpRounds, rounds_ / 2)) warm_ = Measure();
      if (ending_) {
        end_ = Measure();
        finished_ = true;
        throw SoakStop{};
      }
      if (steps_[step_].kind == Step::Suspend) {
        ++suspensions_[static_cast<size_t>(SceneState)];
        headless::Schedule({frame, headless::EventKind::FocusLost});
        headless::Schedule({frame, headless::EventKind::Restore});
      }
    } else {
      if (steps_[step_].kind == Step::Click) headless::Schedule({frame, headless::EventKind::ButtonUp});
      if (steps_[step_].kind == Step::Escape) headless::Schedule({frame, headless::EventKind::EscUp});
      done_ = steps_[step_];
      ++step_;
    }
  }

  void TallyLogs() {
    windowsOpened_ += headless::CountCalls("OpenWindow");
    displaysOpened_ += headless::CountCalls("OpenDisplay");
    headless::ClearLogs();
  }

  int round_ = -1;
  int sceneChanges_ = 0;
  std::array<int, 4> suspensions_{};
  size_t windowsOpened_ = 0;
  size_t displaysOpened_ = 0;
  Figures warm_;
  Figures end_;
  std::string lastName_;
  bool finished_ = false;

 private:
  // Starts the next round; false once all are played.
  bool NextRound() {
    TallyLogs();
    ++round_;
    if (round_ == rounds_) {
      ending_ = true;
      return false;
    }
    steps_ = Round(round_, name_);
    step_ = 0;
    return true;
  }

  void Begin(const Step& s, int frame) {
    using headless::EventKind;
    if (s.kind == Step::Click) {
      headless::Schedule({frame, EventKind::MoveTo, s.x, s.y});
      headless::Schedule({frame, EventKind::ButtonDown});
    } else if (s.kind == Step::Escape) {
      headless::Schedule({frame, EventKind::EscDown});
    }
  }

  void Check(const Step& s, int frame) {
    if (SceneState != s.state || NameBuffer.letterCount != s.letters)
      Fail(frame, "state " + std::to_string(SceneState) + " letters " +
                      std::to_string(NameBuffer.letterCount) + ", expected state " +
                      std::to_string(s.state) + " letters " + std::to_string(s.letters));
    if (!s.checkSave) return;
    const std::string expected = baseFile_ + "[Spiel 2]\r\nProfileName = " + name_ + "\r\n";
    const std::string bytes = testfiles::ReadBytes("Data/Profiles.cfg");
    if (bytes != expected) Fail(frame, "profiles file holds:\n" + bytes + "\nexpected:\n" + expected);
    if (slotNames[1] != std::u16string(name_.begin(), name_.end()))
      Fail(frame, "the confirmation shows another name than " + name_);
    lastName_ = name_;
    // Slot 2 free again for the next round, as if the player had cleared it; the last
    // round's save stays.
    if (round_ + 1 < rounds_) testfiles::WriteBytes("Data/Profiles.cfg", baseFile_);
  }

  [[noreturn]] void Fail(int frame, const std::string& what) {
    ADD_FAILURE() << "round " << round_ << ", action " << step_ << ", frame " << frame << ": "
                  << what;
    throw SoakStop{};
  }

  int rounds_;
  std::string baseFile_;
  int base_ = -1;
  int frameLimit_ = kIntroFrameLimit;
  int32_t lastState_ = Intro;
  std::vector<Step> steps_;
  size_t step_ = 0;
  std::optional<Step> done_;
  bool ending_ = false;
  std::string name_;
};

using SoakTest = GameTest;

TEST_F(SoakTest, ThousandsOfSceneChangesAndHundredsOfSuspensionsLeaveNothingBehind) {
  const int percent = SoakPercent();
  const int rounds = kFullRounds * percent / 100;
  const int introSuspensions = kFullSuspensionsPerScene * percent / 100;
  const auto started = std::chrono::steady_clock::now();

  // In memory where the system offers it: every save flushes the file and its folder to
  // disk, which on a slow disk would take most of the run's time.
  std::error_code noShm;
  const bool inMemory = std::filesystem::is_directory("/dev/shm", noShm) && access("/dev/shm", W_OK) == 0;
  testfiles::ScratchFolder folder("lumora-soak", inMemory ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path());
  namespace fs = std::filesystem;
  fs::create_directories("Data/Bin/Sounds");
  for (const char* track : {"Lumora - Intro.ogg", "Lumora - Menu.ogg"})
    fs::copy_file(fs::path(testpaths::SourceDir()) / "data/Data/Bin/Sounds" / track,
                  fs::path("Data/Bin/Sounds") / track);
  // Slots 1 and 3 hold names, slot 2 is free: the menu of the golden frame.
  SaveProfileName(u"Spiel 1", u"Anna");
  SaveProfileName(u"Spiel 3", u"Veydrin");
  const std::string baseFile = testfiles::ReadBytes("Data/Profiles.cfg");
  ASSERT_FALSE(baseFile.empty());
  const int descriptorsBeforeStart = OpenDescriptors();

  headless::Reset();
  ResetMainLoop();
  RunGameStartup();
  ASSERT_EQ(core::LoadedSoundCount(), 2u);
  int at = 5;
  for (int i = 0; i < introSuspensions; ++i, at += kIntroFramesPerSuspension) {
    headless::Schedule({at, headless::EventKind::FocusLost});
    headless::Schedule({at, headless::EventKind::Restore});
  }
  // Escape then ends the intro (before its 27 s at the full count, 1,620 frames).
  headless::Schedule({at, headless::EventKind::EscDown});
  headless::Schedule({at + 2, headless::EventKind::EscUp});

  Player player(rounds, baseFile);
  headless::SetFrameHook([&](int frame) { player.OnFrame(frame); });
  try {
    RunMainLoop();
  } catch (const SoakStop&) {
  }
  headless::SetFrameHook(nullptr);
  player.TallyLogs();
  ASSERT_TRUE(player.finished_);

  const auto& s = player.suspensions_;
  std::printf("soak: %d%% of the full run: %d rounds, %d scene changes, %d frames; suspensions: "
              "intro %d, menu %d, name entry %d, confirmation %d\n",
              percent, rounds, player.sceneChanges_, headless::FrameCount(), introSuspensions,
              s[SlotMenu], s[NameEntry], s[StartConfirm]);
  Print("warm", player.warm_);
  Print("end", player.end_);

  // The intro's end and four changes per round.
  EXPECT_EQ(player.sceneChanges_, 1 + 4 * rounds);
  const int suspensions = introSuspensions + s[SlotMenu] + s[NameEntry] + s[StartConfirm];
  for (int32_t scene : {SlotMenu, NameEntry, StartConfirm})
    EXPECT_EQ(s[static_cast<size_t>(scene)], (rounds + kRoundsPerSuspension - 1) / kRoundsPerSuspension)
        << "scene " << scene;
  EXPECT_EQ(player.windowsOpened_, static_cast<size_t>(suspensions));
  EXPECT_EQ(player.displaysOpened_, static_cast<size_t>(1 + suspensions));

  const Figures& warm = player.warm_;
  const Figures& end = player.end_;
  EXPECT_EQ(end.descriptors, warm.descriptors);
  EXPECT_EQ(end.sprites, warm.sprites);
  EXPECT_EQ(end.quads, warm.quads);
  EXPECT_EQ(end.fonts, warm.fonts);
  EXPECT_EQ(end.sounds, 2u);
  EXPECT_GT(end.sprites, 0u);
  EXPECT_GT(end.fonts, 0);
#ifndef LUMORA_SOAK_ASAN
  // (AddressSanitizer holds freed memory back in its quarantine; its leak check covers that
  // build instead.)
  EXPECT_LE(end.residentKb, warm.residentKb + kResidentSlackKb);
#endif

  // The file holds exactly the names of the last save.
  ASSERT_FALSE(player.lastName_.empty());
  EXPECT_EQ(testfiles::ReadBytes("Data/Profiles.cfg"),
            baseFile + "[Spiel 2]\r\nProfileName = " + player.lastName_ + "\r\n");

  // The menu of the golden frame, drawn by the sprites and fonts of this long run.
  testfiles::WriteBytes("Data/Profiles.cfg", baseFile);
  LoadSlotNames();
  ASSERT_EQ(slotNames, (std::array<std::u16string, 3>{u"Anna", u"", u"Veydrin"}));
  // The clouds from their start, as in the golden frame's own test.
  Layout.backgroundScrollA = 0;
  Layout.backgroundScrollB = -1280;
  ClickState = Idle;
  const int start = headless::FrameCount();
  headless::Schedule({start + 1, headless::EventKind::MoveTo, kSlot2X, kSlot2Y});
  const std::vector<uint32_t> menu = PictureOf(start + 30, [] { RunSlotMenu(); });
  ASSERT_EQ(menu.size(), 1024u * 768u);
  EXPECT_TRUE(golden::MatchesGolden(menu, "menu-slots"));

  // Shutdown gives everything back.
  EXPECT_EQ(RunUntilExit([] { ExitProgram(); }), 0);
  const Figures after = Measure();
  Print("exit", after);
  EXPECT_EQ(after.sprites, 0u);
  EXPECT_EQ(after.quads, 0u);
  EXPECT_EQ(after.fonts, 0);
  EXPECT_EQ(after.sounds, 0u);
  EXPECT_EQ(after.descriptors, descriptorsBeforeStart);

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("soak: %.1f s\n", seconds);
}

}  // namespace

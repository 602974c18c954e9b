// Music: the two tracks loaded from the working directory, started by exact name, and the
// shipped tracks themselves (length, level, and a loop point as smooth as the music).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/music.h"
#include "tests/support/test_paths.h"
#include "tests/unit/sound_fixtures.h"

namespace {

using namespace sound_fixtures;
using core::kMixChannels;

// These slot numbers are also the first argument in the sound log: "PlaySound(0,1)" is the intro
// track, looped.
constexpr int kIntroTrack = 0;
constexpr int kMenuTrack = 1;
// The log entry without its result. The tests append "=1" for a track that loaded and "=0" for one
// whose file is missing.
const std::string kIntroLog = "LoadSound(0,Data/Bin/Sounds/Lumora - Intro.ogg)";
const std::string kMenuLog = "LoadSound(1,Data/Bin/Sounds/Lumora - Menu.ogg)";

// Runs the test inside a working directory of its own, holding the given track files.
class MusicTest : public SoundTest {
 protected:
  // The base class goes first because scratch_ belongs to it. The folders are made before the
  // working directory changes, and LoadMusic then finds its relative "Data/Bin/Sounds" paths
  // inside scratch_.
  void SetUp() override {
    SoundTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::create_directories(scratch_ / "Data" / "Bin" / "Sounds");
    std::filesystem::current_path(scratch_);
  }
  // Undoes SetUp in reverse order: the process leaves the scratch folder before the base class
  // tears down.
  void TearDown() override {
    std::filesystem::current_path(previous_);
    SoundTest::TearDown();
  }

  // Writes one track into the test's own folder. A test makes a track missing simply by not
  // putting it there.
  void PutTrack(const char* name, const std::vector<uint8_t>& bytes) {
    WriteBytes(scratch_ / "Data" / "Bin" / "Sounds" / name, bytes);
  }

  // Small stand-ins for the real tracks, told apart by their pitch.
  void PutBothTracks() {
    // 0.4 seconds of a 300 Hz tone in two channels. The menu track below differs in both length
    // and pitch, so swapped slots would show up.
    PutTrack("Lumora - Intro.ogg", ToneFile(0.4, 2, 44100, 300));
    PutTrack("Lumora - Menu.ogg", ToneFile(0.6, 2, 44100, 500));
  }

  // The working directory from before the test, put back in TearDown.
  std::filesystem::path previous_;
};

TEST_F(MusicTest, LoadMusicFillsTheIntroAndMenuSlots) {
  PutBothTracks();
  EXPECT_EQ(LoadMusic(), 0);
  EXPECT_EQ(headless::SoundCalls(), (std::vector<std::string>{kIntroLog + "=1", kMenuLog + "=1"}));
  // The lengths follow from the tones: 0.4 * 44100 = 17640 frames and 0.6 * 44100 = 26460.
  EXPECT_EQ(headless::SoundSlotStatus(kIntroTrack).frames, 17640u);
  EXPECT_EQ(headless::SoundSlotStatus(kMenuTrack).frames, 26460u);
  EXPECT_FALSE(headless::SoundSlotStatus(kIntroTrack).playing);
  EXPECT_FALSE(headless::SoundSlotStatus(kMenuTrack).playing);
}

TEST_F(MusicTest, WithoutTheIntroFileTheIntroIsSilentAndTheMenuStillPlays) {
  PutTrack("Lumora - Menu.ogg", ToneFile(0.6, 2, 44100, 500));
  // The result is 0 even with a file missing, so the log is what tells which track loaded.
  EXPECT_EQ(LoadMusic(), 0);
  EXPECT_EQ(headless::SoundCalls(), (std::vector<std::string>{kIntroLog + "=0", kMenuLog + "=1"}));

  SelectMusic(u"Intro", 1);
  EXPECT_TRUE(Silent(headless::RenderSound(4410)));
  StopSound(kIntroTrack);
  SelectMusic(u"Menu", 1);
  const std::vector<int16_t> heard = headless::RenderSound(8820);
  // The pitch tells which track is heard: 500 Hz is the menu, while the intro tone of the other
  // tests has 300 Hz.
  EXPECT_NEAR(MeasureFrequency(heard, 0), 500.0, 1.0);
}

TEST_F(MusicTest, WithoutEitherFileEverythingIsSilent) {
  EXPECT_EQ(LoadMusic(), 0);
  EXPECT_EQ(headless::SoundCalls(), (std::vector<std::string>{kIntroLog + "=0", kMenuLog + "=0"}));
  SelectMusic(u"Intro", 1);
  SelectMusic(u"Menu", 1);
  EXPECT_TRUE(Silent(headless::RenderSound(4410)));
}

// A name and loop value that SelectMusic has to ignore.
struct Selection {
  const char16_t* name;
  int32_t loop;
  // Becomes part of the test's name, so it has to be unique in the list and free of blanks and
  // punctuation.
  const char* label;
};

class UnknownSelection : public MusicTest, public ::testing::WithParamInterface<Selection> {};

TEST_P(UnknownSelection, DoesNothing) {
  // Both tracks are present and loaded, so the silence at the end comes from the refused selection
  // and not from a missing file.
  PutBothTracks();
  LoadMusic();
  // Counted after loading, so the load entries are included. An unchanged count later means that
  // no sound call at all was made.
  const size_t logged = headless::SoundCalls().size();
  EXPECT_EQ(SelectMusic(GetParam().name, GetParam().loop), 0);
  EXPECT_EQ(headless::SoundCalls().size(), logged);
  EXPECT_FALSE(headless::SoundSlotStatus(kIntroTrack).playing);
  EXPECT_FALSE(headless::SoundSlotStatus(kMenuTrack).playing);
  EXPECT_TRUE(Silent(headless::RenderSound(1000)));
}

// Each case has just one thing wrong: either an exact name with a loop value other than 0 or 1, or
// a wrong name with the valid loop value 1.
INSTANTIATE_TEST_SUITE_P(Music, UnknownSelection,
                         ::testing::Values(Selection{u"intro", 1, "LowerCaseName"},
                                           Selection{u"Menu", 2, "LoopTwo"},
                                           Selection{u"Intro", -1, "LoopMinusOne"},
                                           Selection{u"MENU", 1, "UpperCaseName"},
                                           Selection{u"Intro ", 1, "TrailingSpace"},
                                           Selection{u"", 1, "EmptyName"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MusicTest, NamesStartTheirTrackLoopedOrOnce) {
  PutBothTracks();
  LoadMusic();
  SelectMusic(u"Intro", 1);
  SelectMusic(u"Menu", 0);
  const std::vector<std::string>& calls = headless::SoundCalls();
  // Stops the test here if the log is too short, since size() - 2 would otherwise wrap around to a
  // huge index.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "PlaySound(0,1)");
  EXPECT_EQ(calls.back(), "PlaySound(1,0)");
  // Starting the menu track leaves the intro slot looping; stopping the intro takes a StopSound of
  // its own.
  EXPECT_TRUE(headless::SoundSlotStatus(kIntroTrack).looping);
  EXPECT_TRUE(headless::SoundSlotStatus(kMenuTrack).playing);
  EXPECT_FALSE(headless::SoundSlotStatus(kMenuTrack).looping);
}

TEST_F(MusicTest, StoppedIntroStartsAgainFromItsBeginning) {
  PutBothTracks();
  LoadMusic();
  const std::vector<int16_t> intro = SlotSamples(kIntroTrack);
  SelectMusic(u"Intro", 1);
  // Moves 5000 frames into the track, so one that merely resumed would go on from there and not
  // from frame 0.
  headless::RenderSound(5000);
  StopSound(kIntroTrack);
  EXPECT_TRUE(Silent(headless::RenderSound(1000)));
  SelectMusic(u"Intro", 1);
  const std::vector<int16_t> heard = headless::RenderSound(300);
  // A frame holds one sample per channel, so 300 frames are 300 * kMixChannels values.
  EXPECT_EQ(heard, std::vector<int16_t>(intro.begin(), intro.begin() + 300 * kMixChannels));
}

TEST_F(MusicTest, SelectingThePlayingMenuRestartsIt) {
  PutBothTracks();
  LoadMusic();
  const std::vector<int16_t> menu = SlotSamples(kMenuTrack);
  SelectMusic(u"Menu", 1);
  headless::RenderSound(7000);
  // There is no StopSound in between: selecting the track again is itself enough to bring the
  // position from 7000 back to 0.
  SelectMusic(u"Menu", 1);
  EXPECT_EQ(headless::SoundSlotStatus(kMenuTrack).position, 0u);
  EXPECT_EQ(headless::RenderSound(300), std::vector<int16_t>(menu.begin(), menu.begin() + 300 * kMixChannels));
}

// ---- The shipped tracks ----------------------------------------------------------------

struct Shipped {
  const char* file;
  int slot;
  // The exact length expected once the track is loaded.
  size_t frames;
};

// Built on SoundTest and not on MusicTest: the track is read from the source folder by its full
// path, so no working directory of its own is needed.
class ShippedTrack : public SoundTest, public ::testing::WithParamInterface<Shipped> {};

// What is heard across the loop point is as smooth as the music elsewhere: the jump in slope
// there (second difference) stays within what the track itself does in 999 of 1000 samples.
TEST_P(ShippedTrack, LoadsWholeAndLoopsWithoutAClick) {
  const Shipped s = GetParam();
  const std::filesystem::path file =
      std::filesystem::path(testpaths::SourceDir()) / "data" / "Data" / "Bin" / "Sounds" / s.file;
  // These checks are ASSERTs because the loops below index the samples by s.frames, and a shorter
  // track would be read past its end.
  ASSERT_EQ(LoadSound(s.slot, GamePath(file)), 1);
  const core::SoundStatus status = headless::SoundSlotStatus(s.slot);
  ASSERT_EQ(status.frames, s.frames);
  const std::vector<int16_t> pcm = SlotSamples(s.slot);

  PlaySound(s.slot, 1);
  // Stops two frames before the end, so the next four frames are the last two of the track and the
  // first two of its repeat.
  headless::RenderSound(s.frames - 2);
  const std::vector<int16_t> seam = headless::RenderSound(4);  // two frames each side

  for (size_t c = 0; c < kMixChannels; ++c) {
    const auto at = [&](size_t i) { return static_cast<double>(pcm[i * kMixChannels + c]); };
    std::vector<double> kinks;
    double sumSquares = 0;
    int peak = 0;
    // The second difference is 0 on a straight line and grows with a bend: 0, 10, 20 gives 0,
    // while 0, 10, 0 gives 20. The first and last frames are left out because they lack a
    // neighbour on one side.
    for (size_t i = 1; i + 1 < s.frames; ++i) kinks.push_back(std::abs(at(i + 1) - 2 * at(i) + at(i - 1)));
    for (size_t i = 0; i < s.frames; ++i) {
      sumSquares += at(i) * at(i);
      peak = std::max(peak, std::abs(static_cast<int>(pcm[i * kMixChannels + c])));
    }
    // Puts the value that would stand at this index after sorting into its place without sorting
    // the rest. With 1763998 kinks that is index 1762234, so about one kink in a thousand may be
    // larger.
    std::nth_element(kinks.begin(), kinks.begin() + static_cast<ptrdiff_t>(kinks.size() * 999 / 1000), kinks.end());
    const double typical = kinks[kinks.size() * 999 / 1000];
    const auto heard = [&](size_t i) { return static_cast<double>(seam[i * kMixChannels + c]); };
    // The seam holds frames 0 to 3 with the loop point between 1 and 2. Centres 1 and 2 are the
    // two whose neighbours reach across it.
    for (size_t i = 1; i <= 2; ++i)
      EXPECT_LE(std::abs(heard(i + 1) - 2 * heard(i) + heard(i - 1)), typical)
          << s.file << " channel " << c << " at the loop point";
    // Audible, and not clipped.
    const double rms = std::sqrt(sumSquares / static_cast<double>(s.frames)) / 32768.0;
    // The level is a share of full scale: 0.05 is about 1638 of 32768.
    EXPECT_GT(rms, 0.05) << s.file;
    EXPECT_LT(peak, 32000) << s.file;
  }
}

// At 44100 frames a second the intro lasts 40 seconds and the menu track 80. The counts are
// compared exactly, so replacing a track with one of another length means changing its number
// here.
INSTANTIATE_TEST_SUITE_P(Music, ShippedTrack,
                         ::testing::Values(Shipped{"Lumora - Intro.ogg", kIntroTrack, 1764000},
                                           Shipped{"Lumora - Menu.ogg", kMenuTrack, 3528000}),
                         [](const auto& info) { return info.param.slot == 0 ? "Intro" : "Menu"; });

}  // namespace

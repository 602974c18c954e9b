// Sound platform: whole-track decoding against libvorbisfile, the PCM cap, conversion to the
// mix format, playback, looping and stopping through the mix, and damaged or hostile files.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/sound_fixtures.h"

// libvorbisenc 1.3.7 leaks one setup block for every 5.1 (six-channel) encoder it makes; the
// inputs here are made by it, the game never uses it.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }

namespace {

using namespace sound_fixtures;
using core::kMixChannels;

// The expected call strings below spell this slot as a literal 3, so a different value here has to
// be changed there as well.
constexpr int kSlot = 3;

// Positions and counts are in frames, not samples: with two mix channels, first 100 and count 50
// copy samples 200 to 299. Nothing checks the range, so first + count must not exceed the frames
// held in the mix.
std::vector<int16_t> Frames(const std::vector<int16_t>& mix, size_t first, size_t count) {
  return std::vector<int16_t>(mix.begin() + static_cast<ptrdiff_t>(first * kMixChannels),
                              mix.begin() + static_cast<ptrdiff_t>((first + count) * kMixChannels));
}

// ---- Decoding --------------------------------------------------------------------------

struct Format {
  int channels;
  long rate;
};

// SoundTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class DecodeFormats : public SoundTest, public ::testing::WithParamInterface<Format> {};

TEST_P(DecodeFormats, PcmIsWhatLibvorbisfileGivesForTheSameReads) {
  const Format f = GetParam();
  const std::vector<uint8_t> bytes = ToneFile(0.7, f.channels, f.rate, 440);
  const Reference ref = ReferenceDecode(bytes);
  ASSERT_TRUE(ref.opened);
  // Two empty results would compare equal, so an empty reference has to end the test here.
  ASSERT_GT(ref.Frames(), 0u);

  core::PcmTrack track;
  ASSERT_TRUE(core::DecodeOggVorbis(bytes.data(), bytes.size(), track));
  EXPECT_EQ(track.channels, ref.channels);
  EXPECT_EQ(track.rate, ref.rate);
  EXPECT_EQ(track.rate, f.rate);
  ASSERT_EQ(track.frames, ref.Frames());
  // The track's samples are copied into a vector so that the whole decode can be compared at once.
  // The size counts 16-bit samples over all channels, not frames or bytes.
  EXPECT_EQ(std::vector<int16_t>(track.samples.data(), track.samples.data() + track.samples.size()),
            ref.pcm);
}

// The six-channel entry shows that decoding keeps the channels of the file. Mixing down to stereo
// belongs to the later step that SurroundIsMixedDownKeepingLeftOnTheLeft covers.
INSTANTIATE_TEST_SUITE_P(Sound, DecodeFormats,
                         ::testing::Values(Format{2, 44100}, Format{1, 22050}, Format{1, 48000},
                                           Format{2, 48000}, Format{6, 44100}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // suffixes and needs them to be unique. Channels and rate together give
                           // names such as 2ch44100.
                           return std::to_string(info.param.channels) + "ch" +
                                  std::to_string(info.param.rate);
                         });

TEST_F(SoundTest, StereoAtTheMixRateIsHeardExactlyAsDecoded) {
  const std::vector<uint8_t> bytes = ToneFile(0.5, 2, 44100, 523);
  const Reference ref = ReferenceDecode(bytes);
  ASSERT_EQ(LoadSound(kSlot, Put("tone.ogg", bytes)), 1);
  EXPECT_EQ(headless::SoundCalls().back(),
            "LoadSound(3," + (scratch_ / "tone.ogg").generic_string() + ")=1");
  EXPECT_EQ(headless::SoundSlotStatus(kSlot).frames, ref.Frames());
  // Two channels at 44,100 Hz is already the mix format, so the slot has to match the decoder
  // sample for sample, with no tolerance for resampling.
  EXPECT_EQ(SlotSamples(kSlot), ref.pcm);

  // Played once: the decoded samples, then silence, and the sound stops by itself.
  PlaySound(kSlot);
  // The 500 frames past the end show what follows the sound. They also carry playback over its
  // end, which is what clears playing and puts the position back to 0.
  const std::vector<int16_t> heard = headless::RenderSound(ref.Frames() + 500);
  EXPECT_EQ(Frames(heard, 0, ref.Frames()), ref.pcm);
  EXPECT_TRUE(Silent(Frames(heard, ref.Frames(), 500)));
  EXPECT_FALSE(headless::SoundSlotStatus(kSlot).playing);
  EXPECT_EQ(headless::SoundSlotStatus(kSlot).position, 0u);
}

// A chain of ten-second sections, each a short tone then silence: cheap to encode, and long
// enough (370 s of 44,100 Hz stereo) to pass the 64,000,000-byte cap.
std::vector<uint8_t> LongChainedTrack() {
  constexpr size_t kLinkFrames = 441000;
  constexpr size_t kToneFrames = 4410;
  const vorbis_writer::Stream link = vorbis_writer::Encode(
      kLinkFrames, 2, 44100, 0.0f, [](size_t first, size_t count, float* const* planar) {
        for (size_t i = 0; i < count; ++i) {
          // The encoder asks for the samples in blocks, so the tone is computed from the absolute
          // frame. Using i alone would restart the sine and the tone's length with each block.
          const size_t t = first + i;
          const float v = t < kToneFrames ? static_cast<float>(0.5 * std::sin(kTwoPi * 440.0 * t / 44100.0)) : 0.0f;
          planar[0][i] = v;
          // The right channel is the left one negated, so swapped or merged channels would give
          // different samples.
          planar[1][i] = -v;
        }
      });
  // One section is encoded once and repeated. Each holds 441,000 frames of 4 bytes, so 37 of them
  // give 65,268,000 bytes, while 36 would give 63,504,000 and stay below the cap.
  return vorbis_writer::Mux(std::vector<vorbis_writer::Stream>(37, link));
}

TEST_F(SoundTest, TrackBeyondTheCapKeepsItsFirst64000000BytesAndLoopsAfterThem) {
  const std::vector<uint8_t> bytes = LongChainedTrack();
  const Reference ref = ReferenceDecode(bytes, core::kMaxPcmBytes);
  // Confirms that the input really reaches the cap. With a shorter track the rest of the test
  // would pass without any cut taking place.
  ASSERT_EQ(ref.pcm.size() * 2, core::kMaxPcmBytes);

  ASSERT_EQ(LoadSound(kSlot, Put("long.ogg", bytes)), 1);
  const core::SoundStatus status = headless::SoundSlotStatus(kSlot);
  EXPECT_EQ(status.frames * core::kMixFrameBytes, core::kMaxPcmBytes);
  EXPECT_EQ(SlotSamples(kSlot), ref.pcm);

  // Looping: the last frames before the cap are followed by the first frames of the track.
  PlaySound(kSlot, 1);
  constexpr size_t kAround = 2000;
  // Plays up to 2,000 frames before the loop point, in pieces so that no single render returns the
  // whole track. Of 16,000,000 frames, 15,998,000 are skipped: 15 pieces of 1,048,576 and a last
  // one of 269,360.
  for (size_t left = status.frames - kAround; left > 0;) {
    const size_t step = std::min<size_t>(left, 1 << 20);
    headless::RenderSound(step);
    left -= step;
  }
  const std::vector<int16_t> heard = headless::RenderSound(2 * kAround);
  const std::vector<int16_t> expectedEnd(ref.pcm.end() - kAround * kMixChannels, ref.pcm.end());
  const std::vector<int16_t> expectedStart(ref.pcm.begin(), ref.pcm.begin() + kAround * kMixChannels);
  EXPECT_EQ(Frames(heard, 0, kAround), expectedEnd);
  EXPECT_EQ(Frames(heard, kAround, kAround), expectedStart);
  // The cut falls at frame 124,000 of the 37th section, long after its tone, while the track
  // starts with a tone. The jump back is therefore heard as silence turning into sound. If the
  // start were silent too, the two comparisons above could not show a loop.
  EXPECT_FALSE(Silent(expectedStart));
}

// 3,000 s of 11,025 Hz mono in chained 100-second sections, each a short tone then silence:
// beyond the cap in the file's own format, and four times larger at the mix rate.
constexpr long kLowRate = 11025;
// 1,102,500 frames for each section. The tone length below is a whole-number division: 11,025 / 10
// gives 1,102 frames, about a tenth of a second.
constexpr size_t kLowRateLinkFrames = 100 * kLowRate;
constexpr size_t kLowRateToneFrames = kLowRate / 10;
std::vector<uint8_t> LongLowRateTrack() {
  const vorbis_writer::Stream link = vorbis_writer::Encode(
      kLowRateLinkFrames, 1, kLowRate, 0.0f, [](size_t first, size_t count, float* const* planar) {
        for (size_t i = 0; i < count; ++i) {
          const size_t t = first + i;
          planar[0][i] = t < kLowRateToneFrames
                             ? static_cast<float>(0.5 * std::sin(kTwoPi * 440.0 * t / kLowRate))
                             : 0.0f;
        }
      });
  // 30 sections make 33,075,000 mono frames or 66,150,000 bytes, just over the cap. With 29 they
  // would be 63,945,000 bytes and nothing would be cut.
  return vorbis_writer::Mux(std::vector<vorbis_writer::Stream>(30, link));
}

// The cap applies to the PCM in the file's own format: a low-rate track keeps its first
// 64,000,000 bytes (32,000,000 mono frames, over 48 minutes), the sound holds no more than
// that, and it plays all of them before it loops, not a quarter as long.
TEST_F(SoundTest, LowRateTrackIsCutInItsOwnFormatAndPlaysWholeBeforeLooping) {
  ASSERT_EQ(LoadSound(kSlot, Put("long-low.ogg", LongLowRateTrack())), 1);
  const core::SoundStatus status = headless::SoundSlotStatus(kSlot);
  EXPECT_EQ(status.channels, 1);
  EXPECT_EQ(status.rate, kLowRate);
  // The held bytes are counted in the file's format and the frames below in the mix format.
  // 64,000,000 held bytes are 32,000,000 mono frames, which play as 128,000,000 mix frames at a
  // ratio of 4.
  EXPECT_EQ(status.heldBytes, core::kMaxPcmBytes);
  constexpr size_t kSourceFrames = core::kMaxPcmBytes / 2;
  constexpr size_t kRatio = core::kMixRate / kLowRate;
  ASSERT_EQ(status.frames, kSourceFrames * kRatio);

  // The last tone before the cut is there, in the last minute of the mix, at its pitch.
  const size_t lastTone = kSourceFrames / kLowRateLinkFrames * kLowRateLinkFrames * kRatio;
  // 32,000,000 source frames contain 29 whole sections, so the last tone starts at source frame
  // 31,972,500, which is mix frame 127,890,000. It lasts 4,408 mix frames. The measurement skips
  // the first 1,102 and takes the next 2,204, which keeps it clear of both edges of the tone.
  const std::vector<int16_t> tone =
      core::SoundMixFrames(kSlot, lastTone + kRatio * kLowRateToneFrames / 4, kRatio * kLowRateToneFrames / 2);
  EXPECT_NEAR(MeasureFrequency(tone, 0), 440.0, 1.0);
  // Two tone lengths after the tone began the section is in its silent part, so the sound found
  // above is a short tone and not a steady one.
  EXPECT_TRUE(Silent(core::SoundMixFrames(kSlot, lastTone + 2 * kRatio * kLowRateToneFrames, 1000)));
  EXPECT_EQ(core::SoundMixFrames(kSlot, status.frames, 10).size(), 0u) << "nothing after the end";
}

// ---- Conversion to the mix format -----------------------------------------------------

struct PitchCase {
  int channels;
  long rate;
};

class PitchFormats : public SoundTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchFormats, PlaysAtItsOwnSpeedAndPitch) {
  const PitchCase c = GetParam();
  constexpr double kHz = 1000.0;
  const std::vector<uint8_t> bytes = ToneFile(1.0, c.channels, c.rate, kHz);
  const Reference ref = ReferenceDecode(bytes);
  ASSERT_EQ(LoadSound(kSlot, Put("pitch.ogg", bytes)), 1);

  // The expected length starts from the frames the decoder really gives and is scaled to the mix
  // rate with rounding. For example, 48,000 frames at 48,000 Hz become 44,100, and 22,050 frames
  // at 22,050 Hz also become 44,100.
  const size_t expectedFrames = static_cast<size_t>(std::llround(
      static_cast<double>(ref.Frames()) * core::kMixRate / static_cast<double>(c.rate)));
  const core::SoundStatus status = headless::SoundSlotStatus(kSlot);
  EXPECT_EQ(status.frames, expectedFrames);

  PlaySound(kSlot);
  const std::vector<int16_t> heard = headless::RenderSound(status.frames);
  // The middle of the tone, away from the encoder's edges.
  const std::vector<int16_t> middle = Frames(heard, status.frames / 10, status.frames * 8 / 10);
  // The tolerance is 0.2 percent, or 2 Hz at 1,000 Hz. Playing the samples without converting the
  // rate would miss it by far: 48,000 Hz material would sound at about 919 Hz.
  EXPECT_NEAR(MeasureFrequency(middle, 0), kHz, kHz * 0.002);
  if (c.channels == 1) {
    // A mono file has to reach both sides of the mix unchanged, so the two samples of each frame
    // must be identical and not merely close.
    for (size_t i = 0; i < middle.size(); i += 2) ASSERT_EQ(middle[i], middle[i + 1]) << i;
  } else {
    // The second channel carries the octave.
    EXPECT_NEAR(MeasureFrequency(middle, 1), 2 * kHz, 2 * kHz * 0.002);
  }
}

INSTANTIATE_TEST_SUITE_P(Sound, PitchFormats,
                         ::testing::Values(PitchCase{1, 22050}, PitchCase{1, 44100},
                                           PitchCase{1, 48000}, PitchCase{2, 48000},
                                           PitchCase{2, 32000}),
                         [](const auto& info) {
                           return std::to_string(info.param.channels) + "ch" +
                                  std::to_string(info.param.rate);
                         });

TEST_F(SoundTest, SurroundIsMixedDownKeepingLeftOnTheLeft) {
  // Six channels in Vorbis order; only front left (channel 0) sounds.
  const size_t frames = 44100;
  const vorbis_writer::Stream stream = vorbis_writer::Encode(
      frames, 6, 44100, 0.4f, [](size_t first, size_t count, float* const* planar) {
        for (size_t i = 0; i < count; ++i) {
          // This loop clears channel 0 as well, so the tone has to be written after it.
          for (int c = 0; c < 6; ++c) planar[c][i] = 0;
          planar[0][i] = static_cast<float>(0.5 * std::sin(kTwoPi * 700.0 * (first + i) / 44100.0));
        }
      });
  ASSERT_EQ(LoadSound(kSlot, Put("surround.ogg", vorbis_writer::Mux({stream}))), 1);
  const std::vector<int16_t> samples = SlotSamples(kSlot);
  double left = 0, right = 0;
  for (size_t i = 0; i < samples.size(); i += 2) {
    // Magnitudes are added because the positive and negative halves of a sine would cancel out.
    // The factor of 100 in the check leaves room for the small noise that lossy coding may put
    // into the silent channels.
    left += std::abs(samples[i]);
    right += std::abs(samples[i + 1]);
  }
  EXPECT_GT(left, 100 * right);
  EXPECT_NEAR(MeasureFrequency(samples, 0), 700.0, 1.5);
}

// ---- Playback -------------------------------------------------------------------------

TEST_F(SoundTest, LoopJoinsEndToStartSampleForSampleWithoutAGap) {
  const struct {
    int channels;
    long rate;
  } formats[] = {{2, 44100}, {1, 22050}};  // as decoded, and resampled while playing
  for (const auto& f : formats) {
    SCOPED_TRACE(std::to_string(f.channels) + " channels at " + std::to_string(f.rate) + " Hz");
    // On the second pass the first sound is still looping in this slot. Loading replaces it, so
    // the samples and the frame count read next belong to the new file.
    ASSERT_EQ(LoadSound(kSlot, Put("loop.ogg", ToneFile(0.3, f.channels, f.rate, 441, 0.6))), 1);
    const std::vector<int16_t> pcm = SlotSamples(kSlot);
    const size_t n = pcm.size() / kMixChannels;
    ASSERT_EQ(n, headless::SoundSlotStatus(kSlot).frames);

    PlaySound(kSlot, 1);
    // Odd render sizes, so the loop point falls inside a mixing pass.
    std::vector<int16_t> heard;
    // 333 does not divide the loop length. With 13,230 frames the end comes 243 frames into the
    // 40th piece. Rendering at least 2n + 1,000 frames crosses the loop point twice.
    while (heard.size() < (2 * n + 1000) * kMixChannels) {
      const std::vector<int16_t> piece = headless::RenderSound(333);
      heard.insert(heard.end(), piece.begin(), piece.end());
    }
    // Frame i of the output must be frame i % n of the sound. For n = 13,230, output frame 13,235
    // is frame 5, so one dropped, repeated or blended frame at the join fails.
    for (size_t i = 0; i < 2 * n + 1000; ++i)
      for (size_t c = 0; c < kMixChannels; ++c)
        ASSERT_EQ(heard[i * kMixChannels + c], pcm[(i % n) * kMixChannels + c]) << "frame " << i;
    EXPECT_TRUE(headless::SoundSlotStatus(kSlot).playing);
    // Reading straight from frame n - 300 must give what reading from the start gave. This matters
    // for the resampled format, where a frame must not depend on where the reading began.
    EXPECT_EQ(core::SoundMixFrames(kSlot, n - 300, 300), Frames(pcm, n - 300, 300))
        << "the frames from the middle on are the same frames";
  }
}

TEST_F(SoundTest, PlayRestartsFromTheStartAndStopRewinds) {
  ASSERT_EQ(LoadSound(kSlot, Put("tone.ogg", ToneFile(0.5, 2, 44100, 300))), 1);
  const std::vector<int16_t> pcm = SlotSamples(kSlot);

  PlaySound(kSlot, 1);
  headless::RenderSound(5000);
  EXPECT_EQ(headless::SoundSlotStatus(kSlot).position, 5000u);
  PlaySound(kSlot, 1);  // already playing: back to the beginning
  // The 200 frames after the restart are compared with the start of the sound. Had playback gone
  // on, they would be frames 5,000 to 5,199.
  EXPECT_EQ(headless::RenderSound(200), Frames(pcm, 0, 200));

  StopSound(kSlot);
  const core::SoundStatus stopped = headless::SoundSlotStatus(kSlot);
  EXPECT_FALSE(stopped.playing);
  EXPECT_EQ(stopped.position, 0u);
  EXPECT_TRUE(Silent(headless::RenderSound(1000)));

  StopSound(kSlot);  // a stopped sound stays as it is
  const core::SoundStatus again = headless::SoundSlotStatus(kSlot);
  EXPECT_TRUE(again.loaded);
  EXPECT_FALSE(again.playing);
  EXPECT_EQ(again.position, 0u);
  EXPECT_TRUE(Silent(headless::RenderSound(1000)));

  PlaySound(kSlot);
  EXPECT_EQ(headless::RenderSound(200), Frames(pcm, 0, 200));
  // Both earlier plays asked for looping and this one did not, so the loop setting has to come
  // from the latest PlaySound and not stay with the slot.
  EXPECT_FALSE(headless::SoundSlotStatus(kSlot).looping);
}

TEST_F(SoundTest, EmptySlotDoesNothing) {
  PlaySound(7, 1);
  StopSound(7);
  PlaySound(7);
  EXPECT_FALSE(headless::SoundSlotStatus(7).loaded);
  EXPECT_TRUE(Silent(headless::RenderSound(1000)));
  // Calls on an empty slot are still recorded, and a left-out loop argument is recorded as 0.
  // Because the list is compared whole, the InitSound and EnableOggDecoder calls in SetUp must not
  // add entries.
  EXPECT_EQ(headless::SoundCalls(),
            (std::vector<std::string>{"PlaySound(7,1)", "StopSound(7)", "PlaySound(7,0)"}));
}

TEST_F(SoundTest, PlayingSoundsAreSummedAtFullVolumeWithSaturation) {
  // The amplitude has to be above one half for the sum to clip: 0.8 peaks near 26,214, and two of
  // them reach about 52,428, beyond the 16-bit limit of 32,767.
  const std::vector<uint8_t> loud = ToneFile(0.3, 2, 44100, 200, 0.8);
  ASSERT_EQ(LoadSound(0, Put("a.ogg", loud)), 1);
  ASSERT_EQ(LoadSound(1, Put("b.ogg", loud)), 1);
  const std::vector<int16_t> pcm = SlotSamples(0);
  PlaySound(0);
  PlaySound(1);
  const std::vector<int16_t> heard = headless::RenderSound(pcm.size() / kMixChannels);
  bool saturated = false;
  for (size_t i = 0; i < pcm.size(); ++i) {
    // Both slots hold the same file and start together, so the unclipped mix is twice one sound.
    // The sum is an int, which keeps it exact until the clamp.
    const int sum = 2 * pcm[i];
    ASSERT_EQ(heard[i], std::clamp(sum, -32768, 32767)) << i;
    saturated = saturated || sum > 32767 || sum < -32768;
  }
  // Without at least one clipped sample the comparison above would also hold for a mix that does
  // not saturate.
  EXPECT_TRUE(saturated);
}

TEST_F(SoundTest, LoadingReplacesTheSlotsSoundWithAStoppedOne) {
  ASSERT_EQ(LoadSound(kSlot, Put("a.ogg", ToneFile(0.3, 2, 44100, 200))), 1);
  PlaySound(kSlot, 1);
  headless::RenderSound(100);
  ASSERT_EQ(LoadSound(kSlot, Put("b.ogg", ToneFile(0.6, 1, 22050, 300))), 1);
  const core::SoundStatus status = headless::SoundSlotStatus(kSlot);
  EXPECT_FALSE(status.playing);
  EXPECT_EQ(status.position, 0u);
  // 0.6 s at 22,050 Hz are 13,230 frames, doubled by the conversion. The replaced sound had only
  // 0.3 s, so its length cannot be mistaken for this one.
  EXPECT_EQ(status.frames, 26460u);  // 0.6 s at the mix rate
  EXPECT_TRUE(Silent(headless::RenderSound(500)));
}

TEST_F(SoundTest, NothingLoadsBeforeOutputAndOggDecodingAreReady) {
  const std::u16string path = Put("tone.ogg", ToneFile(0.2, 2, 44100, 300));
  // Undoes the InitSound and EnableOggDecoder calls of SetUp, so that each of the two can be seen
  // missing in turn. The file was written first and stays in the scratch folder.
  headless::ResetSound();
  EXPECT_EQ(LoadSound(kSlot, path), 0);  // no output yet
  ASSERT_EQ(InitSound(), 1);
  EXPECT_EQ(LoadSound(kSlot, path), 0);  // Ogg Vorbis not enabled yet
  EnableOggDecoder();
  // The second call is deliberate: enabling twice must leave loading as it was after the first.
  EnableOggDecoder();
  EXPECT_EQ(LoadSound(kSlot, path), 1);
}

TEST_F(SoundTest, ShutdownFreesEverySoundAndSilencesTheMix) {
  ASSERT_EQ(LoadSound(0, Put("a.ogg", ToneFile(0.3, 2, 44100, 200))), 1);
  PlaySound(0, 1);
  ShutdownSound();
  EXPECT_EQ(headless::SoundCalls().back(), "ShutdownSound");
  EXPECT_FALSE(headless::SoundSlotStatus(0).loaded);
  // Rendering still has to work after the shutdown and give silence, although the sound was
  // looping when its slot was freed.
  EXPECT_TRUE(Silent(headless::RenderSound(500)));
}

// A plain TEST, since SoundTest::SetUp requires InitSound to succeed before the body runs.
TEST(SoundOutput, InitSoundFailsWhenTheDeviceIsMissing) {
  headless::Reset();
  headless::ResetSound();
  headless::FailFacility(headless::Facility::Sound);
  EXPECT_EQ(InitSound(), 0);
  headless::Reset();
}

// ---- Damaged and hostile files ---------------------------------------------------------

// A good track is loaded into the slot and playing; a bad file must leave it exactly so.
class BadFile : public SoundTest {
 protected:
  void SetUp() override {
    // The base has to come first: it opens the output, enables decoding and creates the scratch
    // folder that StartGoodTrack writes into.
    SoundTest::SetUp();
    StartGoodTrack();
  }

  static const std::vector<uint8_t>& GoodFile() {
    // Encoded on first use and then shared by the tests in this process. It is const, so a test
    // that damages the bytes works on a copy.
    static const std::vector<uint8_t> bytes = ToneFile(2.0, 2, 44100, 330);
    return bytes;
  }

  void StartGoodTrack() {
    ASSERT_EQ(LoadSound(kSlot, Put("good.ogg", GoodFile())), 1);
    good_ = SlotSamples(kSlot);
    PlaySound(kSlot, 1);
    // Moves playback away from the start. A rewind or a reload caused by a bad file then shows as
    // position 0 instead of 1,234.
    headless::RenderSound(kPlayed);
    played_ = kPlayed;
  }

  // The slot still holds the good track, playing on from where it was.
  void ExpectSlotUnchanged() {
    const core::SoundStatus status = headless::SoundSlotStatus(kSlot);
    EXPECT_TRUE(status.loaded);
    EXPECT_TRUE(status.playing);
    EXPECT_TRUE(status.looping);
    // The state is checked before anything is rendered, because the render below moves the
    // position on by kHeard frames.
    EXPECT_EQ(status.position, played_);
    EXPECT_EQ(SlotSamples(kSlot), good_);
    EXPECT_EQ(headless::RenderSound(kHeard), Frames(good_, played_, kHeard));
    // Keeps the expected position in step with playback, so the check can be repeated: 1,234, then
    // 1,334, then 1,434. The expected frames do not wrap at the loop point, so played_ + kHeard
    // has to stay within the two-second track unless StartGoodTrack runs again.
    played_ += kHeard;
  }

  static constexpr size_t kPlayed = 1234;
  static constexpr size_t kHeard = 100;
  std::vector<int16_t> good_;
  size_t played_ = 0;
};

vorbis_writer::Stream SmallStream() { return ToneStream(0.5, 2, 44100, 440); }

// Overwrites four bytes that must already exist, lowest byte first, and never grows the vector.
// 0xFFFFFFF0 is stored as F0 FF FF FF.
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Offsets in the identification header packet.
constexpr size_t kIdChannels = 11;
// The channel count is a single byte at 11, so the four-byte rate starts right after it.
constexpr size_t kIdRate = 12;
// Offset of the vendor string's length in the comment header packet.
constexpr size_t kCommentVendorLength = 7;

struct RefusedCase {
  const char* name;
  // A function rather than ready bytes, so an input is built, and for some cases encoded, only
  // when its test runs.
  std::function<std::vector<uint8_t>()> bytes;
};

// Each entry must yield bytes from which no sound can be loaded. The names become test names, so
// they have to be unique and use only letters, digits and underscores.
const RefusedCase kRefused[] = {
    {"Empty", [] { return std::vector<uint8_t>{}; }},
    {"RandomBytes",
     [] {
       std::mt19937 rng(7);
       std::vector<uint8_t> b(5000);
       for (auto& v : b) v = static_cast<uint8_t>(rng());
       return b;
     }},
    {"PngPicture",
     [] {
       std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
       b.resize(2000, 0);
       return b;
     }},
    {"OggButNotVorbis",
     [] {
       vorbis_writer::Stream s;
       vorbis_writer::Packet head;
       const char opus[] = "OpusHead\x01\x02\x38\x01\x80\xbb\0\0\0\0\0";
       // sizeof counts the terminating zero that the compiler adds to the literal, hence the minus
       // one. The zeros written out in the literal belong to the packet and are kept.
       head.bytes.assign(opus, opus + sizeof(opus) - 1);
       s.headers = {head};
       // The audio packets are genuine Vorbis, so the refusal has to come from the header.
       s.audio = SmallStream().audio;
       return vorbis_writer::Mux({s});
     }},
    {"CutInsideTheHeaders",
     [] {
       std::vector<uint8_t> b = vorbis_writer::Mux({SmallStream()});
       // The Vorbis headers include the codebooks and take up thousands of bytes, so 100 bytes end
       // well before the first audio packet.
       b.resize(100);
       return b;
     }},
    {"HeadersWithoutAudio",
     [] {
       vorbis_writer::Stream s = SmallStream();
       s.audio.clear();
       return vorbis_writer::Mux({s});
     }},
    {"ZeroChannels",
     [] {
       vorbis_writer::Stream s = SmallStream();
       // The packet is changed before it is put into pages, so the file is well formed as Ogg and
       // the decoder gets to see the zero. Changing the finished file would break the page
       // checksum instead. The two cases below work the same way.
       s.headers[0].bytes[kIdChannels] = 0;
       return vorbis_writer::Mux({s});
     }},
    {"ZeroRate",
     [] {
       vorbis_writer::Stream s = SmallStream();
       PutLe32(s.headers[0].bytes, kIdRate, 0);
       return vorbis_writer::Mux({s});
     }},
    {"CommentLengthBeyondTheFile",
     [] {
       vorbis_writer::Stream s = SmallStream();
       // Claims a vendor string of almost 4 GiB inside a small packet. The length has to be
       // checked against the data that is there before it is used.
       PutLe32(s.headers[1].bytes, kCommentVendorLength, 0xFFFFFFF0u);
       return vorbis_writer::Mux({s});
     }},
};

class RefusedFile : public BadFile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, IsRefusedAndTheSlotKeepsItsSound) {
  EXPECT_EQ(LoadSound(kSlot, Put("bad.ogg", GetParam().bytes())), 0);
  ExpectSlotUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Sound, RefusedFile, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadFile, MissingFileAndDirectoryAreRefused) {
  EXPECT_EQ(LoadSound(kSlot, GamePath(scratch_ / "no such file.ogg")), 0);
  ExpectSlotUnchanged();
  // The path exists and ends in .ogg, so a check for existence or for the extension would not be
  // enough to refuse it.
  std::filesystem::create_directory(scratch_ / "folder.ogg");
  EXPECT_EQ(LoadSound(kSlot, GamePath(scratch_ / "folder.ogg")), 0);
  ExpectSlotUnchanged();
  EXPECT_EQ(headless::SoundCalls().back(), "LoadSound(3," + (scratch_ / "folder.ogg").generic_string() + ")=0");
}

// Files that still hold decodable audio load what can be decoded, and nothing else.
TEST_F(BadFile, TruncatedAudioKeepsTheDecodablePart) {
  std::vector<uint8_t> bytes = vorbis_writer::Mux({ToneStream(3.0, 2, 44100, 440)});
  // Cuts at 60 percent of the bytes without regard to page borders. The reference decodes the same
  // shortened bytes, so it settles how much is still decodable.
  bytes.resize(bytes.size() * 6 / 10);
  const Reference ref = ReferenceDecode(bytes);
  ASSERT_GT(ref.Frames(), 0u);
  ASSERT_EQ(LoadSound(kSlot, Put("cut.ogg", bytes)), 1);
  EXPECT_EQ(SlotSamples(kSlot), ref.pcm);
  EXPECT_LT(headless::SoundSlotStatus(kSlot).frames, 3u * 44100);
}

TEST_F(BadFile, HugeLengthClaimAllocatesNoMoreThanTheCapAndKeepsTheRealAudio) {
  vorbis_writer::Stream s = SmallStream();
  // The granule of the last packet states the track's length in frames. 2^40 frames of 4 bytes
  // would be 4 TiB, while the stream really holds half a second.
  s.audio.back().granule = int64_t{1} << 40;
  const std::vector<uint8_t> bytes = vorbis_writer::Mux({s});
  // The limit is needed here too: ReferenceDecode sizes its buffer from the claimed total before
  // reading, then shrinks it to what was decoded.
  const Reference ref = ReferenceDecode(bytes, core::kMaxPcmBytes);
  ASSERT_EQ(LoadSound(kSlot, Put("claim.ogg", bytes)), 1);
  EXPECT_EQ(SlotSamples(kSlot), ref.pcm);
  EXPECT_LT(headless::SoundSlotStatus(kSlot).frames, 44100u);
}

TEST_F(BadFile, HugeButValidCommentHeaderStillLoads) {
  vorbis_writer::Stream s = SmallStream();
  std::vector<uint8_t>& comment = s.headers[1].bytes;
  // Vendor string kept; one comment of a megabyte; framing bit.
  const uint32_t vendorLength = comment[7] | comment[8] << 8 | comment[9] << 16 | static_cast<uint32_t>(comment[10]) << 24;
  // Keeps the 7 bytes before the length, the 4 length bytes and the vendor string, and drops the
  // old comments that follow.
  comment.resize(11 + vendorLength);
  const std::string tag = "TITLE=" + std::string(1 << 20, 'x');
  const size_t at = comment.size();
  // Makes room for two 32-bit fields, the number of comments and the length of the first one.
  // PutLe32 needs the bytes to be there already.
  comment.resize(at + 8);
  PutLe32(comment, at, 1);
  PutLe32(comment, at + 4, static_cast<uint32_t>(tag.size()));
  comment.insert(comment.end(), tag.begin(), tag.end());
  // libvorbis refuses a comment header whose framing bit is not set, so the closing byte is part
  // of what makes this header valid.
  comment.push_back(1);
  const std::vector<uint8_t> bytes = vorbis_writer::Mux({s});
  const Reference ref = ReferenceDecode(bytes);
  ASSERT_GT(ref.Frames(), 0u);
  ASSERT_EQ(LoadSound(kSlot, Put("comment.ogg", bytes)), 1);
  EXPECT_EQ(SlotSamples(kSlot), ref.pcm);
}

TEST_F(BadFile, ChainedSectionsOfTheSameFormatPlayAsOneTrack) {
  const vorbis_writer::Stream a = SmallStream(), b = ToneStream(0.25, 2, 44100, 660);
  const Reference refA = ReferenceDecode(vorbis_writer::Mux({a}));
  const Reference refB = ReferenceDecode(vorbis_writer::Mux({b}));
  ASSERT_EQ(LoadSound(kSlot, Put("chain.ogg", vorbis_writer::Mux({a, b}))), 1);
  // Each section is decoded on its own and the results are joined, so samples lost, added or
  // blended at the seam would show up.
  std::vector<int16_t> both = refA.pcm;
  both.insert(both.end(), refB.pcm.begin(), refB.pcm.end());
  EXPECT_EQ(SlotSamples(kSlot), both);
}

TEST_F(BadFile, ChainedSectionInAnotherFormatEndsTheTrackBeforeIt) {
  const vorbis_writer::Stream stereo = SmallStream(), mono = ToneStream(0.5, 1, 22050, 660);
  const Reference refStereo = ReferenceDecode(vorbis_writer::Mux({stereo}));
  ASSERT_EQ(LoadSound(kSlot, Put("mixed.ogg", vorbis_writer::Mux({stereo, mono}))), 1);
  EXPECT_EQ(SlotSamples(kSlot), refStereo.pcm);

  // The other way round: the mono section alone, converted, at its own pitch.
  const Reference refMono = ReferenceDecode(vorbis_writer::Mux({mono}));
  ASSERT_EQ(LoadSound(kSlot, Put("mixed2.ogg", vorbis_writer::Mux({mono, stereo}))), 1);
  // The mono section runs at 22,050 Hz, half the mix rate, so its frames double. Any part of the
  // stereo section played after it would make the sound longer.
  EXPECT_EQ(headless::SoundSlotStatus(kSlot).frames, refMono.Frames() * 2);
  EXPECT_NEAR(MeasureFrequency(SlotSamples(kSlot), 0), 660.0, 1.5);
}

TEST_F(BadFile, FlippedBitsNeverCrashAndAFailureLeavesTheSlot) {
  const std::vector<uint8_t> clean = GoodFile();
  std::mt19937 rng(2024);
  int refused = 0, loaded = 0;
  for (int round = 0; round < 60; ++round) {
    // Every round starts from the undamaged file, so flips do not add up. The flip count runs 1,
    // 2, 3, 4 and starts over, and the fixed seed repeats the same damage in every run.
    std::vector<uint8_t> bytes = clean;
    const int flips = 1 + round % 4;
    for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    if (LoadSound(kSlot, Put("flipped.ogg", bytes)) == 0) {
      ++refused;
      // Refusals may follow each other without a restart. played_ carries the position from one
      // check to the next.
      ExpectSlotUnchanged();
    } else {
      ++loaded;
      const core::SoundStatus status = headless::SoundSlotStatus(kSlot);
      EXPECT_GT(status.frames, 0u);
      EXPECT_LE(status.heldBytes, core::kMaxPcmBytes);
      EXPECT_FALSE(status.playing);
      // The damaged file has replaced the good track with a stopped sound. The good one must be
      // playing again, with played_ set back, before a later round can check a refusal.
      StartGoodTrack();
    }
  }
  // Both outcomes occur, so both paths above were exercised.
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);
}

}  // namespace

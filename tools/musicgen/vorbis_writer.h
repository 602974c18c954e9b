// Ogg Vorbis encoding through libvorbisenc, kept as packets so that callers can also build
// chained or deliberately damaged files (the music generator, the sound tests, the benchmark).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorbis_writer {

struct Packet {
  std::vector<uint8_t> bytes;
  int64_t granule = 0;
  bool endOfStream = false;
  bool endsPage = false;  // the page is closed after this packet
};

// One logical stream: the three header packets (identification, comment, setup), then audio.
struct Stream {
  int channels = 0;
  long rate = 0;
  std::vector<Packet> headers;
  std::vector<Packet> audio;
};

// Fills `count` frames starting at frame `first`: planar[c][i] for channel c, values in -1..1.
using Source = std::function<void(size_t first, size_t count, float* const* planar)>;

// Encodes `frames` frames in VBR mode at the given quality (-0.1 to 1). Deterministic.
Stream Encode(size_t frames, int channels, long rate, float quality, const Source& source);

// Encodes interleaved samples.
Stream EncodeInterleaved(const std::vector<float>& interleaved, int channels, long rate,
                         float quality);

// Encodes a loop so that its edges are coded like its middle: the encoder sees `leadIn` frames
// of the loop's end before its start and `tail` frames of its start after its end, and the
// granule positions trim the stream back to exactly the loop (Ogg Vorbis start and end
// trimming). libvorbis trims a start only within the first packet that yields samples: when
// the encoder opens with a shorter block than `leadIn`, the result has no audio packets.
Stream EncodeLoop(const std::vector<float>& interleaved, int channels, long rate, float quality,
                  int64_t leadIn, int64_t tail);

// Lays streams out as Ogg pages one after another (more than one makes a chained file). Each
// stream gets its own serial number, counting up from `firstSerial`.
std::vector<uint8_t> Mux(const std::vector<Stream>& links, uint32_t firstSerial = 0x4C756D6F);

}  // namespace vorbis_writer

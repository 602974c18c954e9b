// Ogg Vorbis encoding through libvorbisenc and Ogg page layout through libogg.
#include "tools/musicgen/vorbis_writer.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace vorbis_writer {
namespace {

// Frames handed to the encoder per analysis call.
constexpr size_t kEncodeChunk = 4096;

// The packet data belongs to libvorbis and is reused by later encoder calls, so the bytes are
// copied out at once.
Packet Copy(const ogg_packet& op) {
  Packet p;
  p.bytes.assign(op.packet, op.packet + op.bytes);
  p.granule = op.granulepos;
  p.endOfStream = op.e_o_s != 0;
  return p;
}

void Append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

Stream Encode(size_t frames, int channels, long rate, float quality, const Source& source) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Nothing but vi exists yet, so it is all that has to be cleared before throwing.
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    throw std::invalid_argument("libvorbisenc refuses this channel count, rate or quality");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);

  Stream stream;
  stream.channels = channels;
  stream.rate = rate;
  ogg_packet header, comment, setup;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &setup);
  stream.headers = {Copy(header), Copy(comment), Copy(setup)};

  // Empties the encoder after each write: every finished block is analysed, passed through the
  // bitrate stage (which VBR needs too) and flushed as packets.
  auto drain = [&] {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) stream.audio.push_back(Copy(op));
    }
  };
  // The last chunk may be short: 10000 frames go in as 4096, 4096 and 1808. The count is never 0
  // here, which matters because a write of 0 frames means end of stream.
  for (size_t first = 0; first < frames; first += kEncodeChunk) {
    const size_t count = std::min(kEncodeChunk, frames - first);
    float** planar = vorbis_analysis_buffer(&vd, static_cast<int>(count));
    source(first, count, planar);
    vorbis_analysis_wrote(&vd, static_cast<int>(count));
    drain();
  }
  // Writing 0 frames marks the end, so the second drain yields the remaining blocks and the packet
  // flagged as last.
  vorbis_analysis_wrote(&vd, 0);
  drain();

  // Teardown runs in reverse order of setup, since the block refers to vd and vd refers to vi.
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return stream;
}

Stream EncodeInterleaved(const std::vector<float>& interleaved, int channels, long rate,
                         float quality) {
  // An incomplete last frame is dropped by the division. channels must not be 0, as this runs
  // before Encode can refuse it.
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  return Encode(frames, channels, rate, quality, [&](size_t first, size_t count, float* const* planar) {
    for (size_t i = 0; i < count; ++i)
      for (int c = 0; c < channels; ++c)
        planar[c][i] = interleaved[(first + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
  });
}

Stream EncodeLoop(const std::vector<float>& interleaved, int channels, long rate, float quality,
                  int64_t leadIn, int64_t tail) {
  const auto ch = static_cast<size_t>(channels);
  const auto n = static_cast<int64_t>(interleaved.size() / ch);
  Stream stream = Encode(static_cast<size_t>(n + leadIn + tail), channels, rate, quality,
                         [&](size_t first, size_t count, float* const* planar) {
                           for (size_t i = 0; i < count; ++i) {
                             // Wraps any position into the loop, adding n because % keeps the
                             // sign. With n = 100 and leadIn = 10, position 0 gives -10, then 90;
                             // position 110 gives 0. n must be above 0.
                             const auto at = static_cast<size_t>(
                                 ((static_cast<int64_t>(first + i) - leadIn) % n + n) % n);
                             for (size_t c = 0; c < ch; ++c) planar[c][i] = interleaved[at * ch + c];
                           }
                         });
  // Packet 0 only primes the decoder, so packet 1 is the first to yield samples. Callers must
  // check for empty audio.
  if (leadIn > 0 && (stream.audio.size() < 2 || stream.audio[1].granule < leadIn)) {
    stream.audio.clear();
    return stream;
  }
  std::vector<Packet> kept;
  int64_t previous = 0;
  // previous keeps the untrimmed granule, so the loop stops after the packet that reaches the
  // loop's end. With leadIn 100, n 1000 and granules 0, 576 and 1600, the kept packets get -100,
  // 476 and 1000; the last is marked as the end and later ones are dropped.
  for (size_t i = 0; i < stream.audio.size() && previous - leadIn < n; ++i) {
    Packet p = std::move(stream.audio[i]);
    previous = p.granule;
    p.granule = std::min(p.granule - leadIn, n);
    p.endOfStream = p.granule == n;
    // The first page ends with the first packet that yields samples, whose smaller granule
    // position tells the decoder to drop the lead-in.
    p.endsPage = i == 1;
    kept.push_back(std::move(p));
  }
  stream.audio = std::move(kept);
  return stream;
}

std::vector<uint8_t> Mux(const std::vector<Stream>& links, uint32_t firstSerial) {
  std::vector<uint8_t> out;
  uint32_t serial = firstSerial;
  for (const Stream& link : links) {
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial++));
    int64_t packetNo = 0;
    // libogg copies the packet into os, so op may go out of scope and the bytes are only read
    // despite the cast. Packet numbers run on from headers to audio.
    auto put = [&](const Packet& p, bool first) {
      ogg_packet op{};
      op.packet = const_cast<unsigned char*>(p.bytes.data());
      op.bytes = static_cast<long>(p.bytes.size());
      op.b_o_s = first ? 1 : 0;
      op.e_o_s = p.endOfStream ? 1 : 0;
      op.granulepos = p.granule;
      op.packetno = packetNo++;
      ogg_stream_packetin(&os, &op);
    };
    ogg_page page;
    for (size_t i = 0; i < link.headers.size(); ++i) put(link.headers[i], i == 0);
    // Audio starts on a fresh page, as decoders expect.
    while (ogg_stream_flush(&os, &page)) Append(out, page);
    for (const Packet& p : link.audio) {
      put(p, false);
      if (p.endsPage) {
        while (ogg_stream_flush(&os, &page)) Append(out, page);
      }
      while (ogg_stream_pageout(&os, &page)) Append(out, page);
    }
    while (ogg_stream_flush(&os, &page)) Append(out, page);
    // Pages point into the memory of os, so it is cleared only after the last one is appended.
    ogg_stream_clear(&os);
  }
  return out;
}

}  // namespace vorbis_writer

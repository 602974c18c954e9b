// Whole-track Ogg Vorbis decoding from a memory block through libvorbisfile.
#include <vorbis/vorbisfile.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/sound_core.h"

static_assert(std::endian::native == std::endian::little,
              "the mixer adds the decoder's little-endian samples as native integers");

namespace core {

SampleBuffer::SampleBuffer(SampleBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SampleBuffer& SampleBuffer::operator=(SampleBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SampleBuffer::~SampleBuffer() { Release(); }

bool SampleBuffer::Allocate(size_t count) {
  Release();
  if (count == 0 || count > SIZE_MAX / sizeof(int16_t)) return false;
  data_ = static_cast<int16_t*>(std::malloc(count * sizeof(int16_t)));
  if (!data_) return false;
  size_ = count;
  return true;
}

void SampleBuffer::Shrink(size_t count) {
  if (count >= size_) return;
  if (count == 0) {
    Release();
    return;
  }
  // A failed shrink keeps the larger block, which is still valid.
  if (void* smaller = std::realloc(data_, count * sizeof(int16_t)))
    data_ = static_cast<int16_t*>(smaller);
  size_ = count;
}

void SampleBuffer::Release() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

namespace {

// The file block as libvorbisfile sees it: a read position over bytes we keep owning.
struct MemoryStream {
  const uint8_t* data;
  size_t size;
  size_t position;
};

size_t ReadMemory(void* into, size_t itemSize, size_t items, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  if (itemSize == 0 || items == 0) return 0;
  const size_t left = stream->size - stream->position;
  const size_t count = std::min(items, left / itemSize);
  if (count == 0) return 0;
  std::memcpy(into, stream->data + stream->position, count * itemSize);
  stream->position += count * itemSize;
  return count;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* stream = static_cast<MemoryStream*>(source);
  ogg_int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<ogg_int64_t>(stream->position); break;
    case SEEK_END: base = static_cast<ogg_int64_t>(stream->size); break;
    default: return -1;
  }
  const auto size = static_cast<ogg_int64_t>(stream->size);
  // Offsets come from the file's own page structure: refuse anything outside the block
  // instead of letting the sum overflow.
  if (offset < -base || offset > size - base) return -1;
  stream->position = static_cast<size_t>(base + offset);
  return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->position); }

// The close callback stays empty: the block belongs to the caller, not to libvorbisfile.
constexpr ov_callbacks kMemoryCallbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};

// Clears the decoder on every way out.
struct OpenedStream {
  OggVorbis_File file{};
  ~OpenedStream() { ov_clear(&file); }
};

}  // namespace

bool DecodeOggVorbis(const uint8_t* data, size_t size, PcmTrack& track) {
  if (!data || size == 0) return false;
  MemoryStream stream{data, size, 0};
  OpenedStream opened;
  // A failed open leaves the structure cleared, so clearing it again on the way out is safe.
  if (ov_open_callbacks(&stream, &opened.file, nullptr, 0, kMemoryCallbacks) != 0) return false;
  OggVorbis_File& vf = opened.file;
  // libvorbisfile can leave a chained file past a first section that fits one page; decoding
  // must begin at the first sample. An unseekable damaged file decodes from where it stands.
  if (ov_pcm_tell(&vf) != 0) ov_pcm_seek(&vf, 0);
  // Our stream always seeks, so links are numbered by their place in the file.
  constexpr int kFirstLink = 0;
  const vorbis_info* info = ov_info(&vf, kFirstLink);
  if (!info || info->channels < 1 || info->rate < 1) return false;
  const int channels = info->channels;
  const long rate = info->rate;

  const ogg_int64_t totalSamples = ov_pcm_total(&vf, -1);
  if (totalSamples <= 0) return false;
  const size_t frameBytes = static_cast<size_t>(channels) * sizeof(int16_t);
  // A partial frame could not be played, so the cap keeps whole frames only.
  const size_t maxFrames = kMaxPcmBytes / frameBytes;
  const size_t frames = static_cast<uint64_t>(totalSamples) < maxFrames
                            ? static_cast<size_t>(totalSamples)
                            : maxFrames;
  const size_t bytes = frames * frameBytes;

  SampleBuffer samples;
  if (!samples.Allocate(bytes / sizeof(int16_t))) return false;
  auto* out = reinterpret_cast<char*>(samples.data());

  // Each hole costs the decoder at least one page of input, so more holes than the file can
  // hold pages means it is making no progress.
  const size_t maxHoles = size / 27 + 1;
  size_t holes = 0;
  size_t filled = 0;
  while (filled < bytes) {
    const int piece = static_cast<int>(std::min<size_t>(kDecodePieceBytes, bytes - filled));
    int link = 0;
    const long got = ov_read(&vf, out + filled, piece, 0, 2, 1, &link);
    if (got == OV_HOLE) {
      if (++holes > maxHoles) break;
      continue;
    }
    if (got <= 0) break;  // end of stream, or a damaged section that cannot be resumed
    if (link != kFirstLink) {
      const vorbis_info* section = ov_info(&vf, link);
      // A section in another format would play at the wrong speed or with shuffled channels:
      // the track ends before it (its samples were written past `filled` and are dropped).
      if (!section || section->channels != channels || section->rate != rate) break;
    }
    filled += static_cast<size_t>(got);
  }
  if (filled == 0) return false;
  samples.Shrink(filled / sizeof(int16_t));

  track.samples = std::move(samples);
  track.frames = filled / frameBytes;
  track.channels = channels;
  track.rate = rate;
  return true;
}

}  // namespace core

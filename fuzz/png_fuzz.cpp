// Fuzz target: arbitrary bytes as a PNG for LoadSpriteFromMemory, then the sprite drawn, its
// pixels read and hit-tested, so decoding faults and bad sizes reach the compositor too.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"

// No single allocation above the 512 MB the fuzz runs allow, also when the sanitizer build
// replays the corpus: a picture must not make the decoder set aside what its chunks claim.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=512"; }

namespace {

constexpr int kSprite = 1;
constexpr int kQuad = 2;
constexpr int kVisibleCorner = 48;  // only this much of the sprite lands on the screen

constexpr size_t kSignatureBytes = 8;
constexpr size_t kChunkOverhead = 12;  // length, type, CRC

uint32_t ReadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Rewrites every chunk's CRC so that mutated chunk contents get past the checksum and reach
// the decoder proper (libpng rejects a critical chunk with a bad CRC at once).
std::vector<uint8_t> WithValidCrcs(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(data, data + size);
  size_t at = kSignatureBytes;
  while (at + kChunkOverhead <= out.size()) {
    const size_t length = ReadBigEndian(out.data() + at);
    if (length > out.size() - at - kChunkOverhead) break;
    const uLong crc = crc32(0L, out.data() + at + 4, static_cast<uInt>(length + 4));
    uint8_t* field = out.data() + at + 8 + length;
    field[0] = static_cast<uint8_t>(crc >> 24);
    field[1] = static_cast<uint8_t>(crc >> 16);
    field[2] = static_cast<uint8_t>(crc >> 8);
    field[3] = static_cast<uint8_t>(crc);
    at += length + kChunkOverhead;
  }
  return out;
}

bool OpenScreen() {
  headless::Reset();
  OpenDisplay(1024, 768, 32, u"fuzz", 2, 60);
  EnablePngDecoder();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = OpenScreen();
  (void)ready;
  // Alternate between keeping the picture's alpha and the transparent-colour rule, and between
  // the bytes as given and the bytes with repaired checksums.
  const int flags = (size % 2 == 0) ? (QuadCapable | OwnAlpha) : QuadCapable;
  std::vector<uint8_t> repaired;
  if (size % 4 < 2) {
    repaired = WithValidCrcs(data, size);
    data = repaired.data();
  }
  if (!LoadSpriteFromMemory(kSprite, data, size, flags)) {
    core::SpritePixels none;
    if (core::AccessSpritePixels(kSprite, none)) __builtin_trap();  // a failure leaves no sprite
    return 0;
  }
  core::SpritePixels pixels;
  if (!core::AccessSpritePixels(kSprite, pixels) || pixels.width <= 0 || pixels.height <= 0)
    __builtin_trap();
  // Touch the last pixel: the buffer must hold width x height RGBA pixels.
  const size_t last = (static_cast<size_t>(pixels.width) * pixels.height - 1) * 4;
  volatile uint8_t sink = pixels.rgba[last + 3];
  (void)sink;

  CreateQuad(kQuad, kSprite);
  ClearDisplay(0);
  if (BeginQuadBatch()) {
    DrawQuad(kQuad, 1024 - kVisibleCorner, 768 - kVisibleCorner, 255);
    DrawQuad(kQuad, kVisibleCorner - pixels.width, kVisibleCorner - pixels.height, 77);
    EndQuadBatch();
  }
  SpritesOverlap(kSprite, 0, 0, kSprite, pixels.width / 2, pixels.height / 2);
  return 0;
}

// PNG decoding from memory with libpng, every format normalised to 8-bit RGBA.
#include "platform/core/png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace core {
namespace {

constexpr size_t kSignatureBytes = 8;
constexpr int kRgbaBytes = 4;

// The most memory libpng may take to hold one chunk other than the image data (whose bound
// libpng derives from the picture's size), and to hold the decompressed text of one. The
// game's pictures hold no chunk but the header beside the image data, which their writer cuts
// into 8 KiB pieces; the largest whole picture is 404,283 bytes (the cloud layer). 1 MiB
// holds even such a picture stored in a single chunk twice over, and keeps a chunk header
// that claims gigabytes from being believed.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;

// The memory block libpng reads from, and the rows it decodes into. Kept in one object whose
// address libpng holds, so nothing the error jump skips lives in registers.
struct ReadState {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  std::vector<png_bytep> rows;
};

void ReadFromMemory(png_structp png, png_bytep dest, size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (length > state->size - state->pos) png_error(png, "truncated");
  std::memcpy(dest, state->data + state->pos, length);
  state->pos += length;
}

// Damaged pictures are expected input: fail quietly instead of printing.
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// Runs the decode; a libpng error jumps back here and fails. Only plain objects that are set
// before the jump point, or that live behind pointers, are used after it.
bool DecodeWithJump(png_structp png, png_infop info, ReadState* state, DecodedPng* out) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_read_fn(png, state, ReadFromMemory);
  png_set_user_limits(png, kMaxSpriteSide, kMaxSpriteSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  // Every chunk is read past without being kept, except the header, palette, transparency,
  // image data and end the decoder uses: the colour-space, gamma, text and palette
  // suggestion chunks change nothing in raw samples. A chunk over the limit above is only a
  // warning to libpng 1.6.39 (Debian 12), which then allocates its claimed length for the
  // chunks it keeps; a chunk read past needs no buffer of its length.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  if (width == 0 || height == 0 || width > static_cast<png_uint_32>(kMaxSpriteSide) ||
      height > static_cast<png_uint_32>(kMaxSpriteSide) ||
      int64_t{width} * int64_t{height} > kMaxSpritePixels)
    return false;

  const bool tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  out->hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || tRNS;

  // Raw sample values: no gamma or colour-space handling, exactly as stored.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (tRNS) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (bitDepth < 8) png_set_packing(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (!out->hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  if (png_get_rowbytes(png, info) != size_t{width} * kRgbaBytes ||
      png_get_channels(png, info) != kRgbaBytes || png_get_bit_depth(png, info) != 8)
    return false;

  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->rgba.resize(size_t{width} * height * kRgbaBytes);
  state->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    state->rows[y] = out->rgba.data() + size_t{y} * width * kRgbaBytes;
  png_read_image(png, state->rows.data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, DecodedPng& out) {
  out = DecodedPng{};
  if (data == nullptr || size < kSignatureBytes || png_sig_cmp(data, 0, kSignatureBytes) != 0)
    return false;

  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }

  ReadState state;
  state.data = data;
  state.size = size;
  bool ok = false;
  try {
    ok = DecodeWithJump(png, info, &state, &out);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) out = DecodedPng{};
  return ok;
}

}  // namespace core

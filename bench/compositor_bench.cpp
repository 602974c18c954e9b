// Frame cost of the compositor beside pixman: the menu and the name-entry frames composed by
// our quads and by pixman_image_composite32 (OVER, solid mask for the quad alpha, sources
// premultiplied once), with the ratio printed at the end.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/embedded_images.h"
#include "assets/fonts.h"
#include "assets/sprite_catalogue.h"
#include "platform/core/compositor.h"
#include "platform/core/display_state.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/headless/headless.h"
#include "platform/sprites.h"
#include "shell/settings.h"

namespace {

// Times the same frames on two compositors and compares their speed and pixels. The frame
// functions return lists of Draw; ComposeOurs plays a list through DrawQuad into the framebuffer,
// while ComposePixman plays it with premultiplied copies of the same sprites into a screen of its
// own. PrepareScreen has to run before either, because Pixman copies the sprites once, on first
// use. RatioReporter collects the times as the benchmarks run, so main prints the ratios
// afterwards and then the pixel difference.
constexpr int kWidth = core::kScreenWidth;
constexpr int kHeight = core::kScreenHeight;
constexpr size_t kCatalogueImages = 115;
constexpr int kPanelAlpha = 190;
constexpr int kPictureFlags = QuadCapable | OwnAlpha;

// One DrawQuad of a frame.
struct Draw {
  int quad, x, y, alpha;
};

// ---- Pictures: the real art when it is built in, otherwise stand-ins of the same sizes and
// alpha (clouds 128 everywhere, opaque panel, bars with transparent corners, sparse keys) ----

uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Creates the sprite and lets fn write the four bytes of each pixel in place, in the order red,
// green, blue, alpha. If the sprite can't be made or reached, it returns without painting.
template <class Fn>
void Paint(int id, int width, int height, Fn fn) {
  if (!CreateSprite(id, width, height, kPictureFlags)) return;
  core::SpritePixels pixels;
  if (!core::AccessSpritePixels(id, pixels)) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = pixels.rgba + (static_cast<size_t>(y) * width + x) * 4;
      fn(x, y, p);
    }
  // The pixels were written directly into the store's memory, so the store has to be told once
  // they are complete.
  core::SpritePixelsChanged(id);
}

void PaintBar(int id, int width, int height) {
  Paint(id, width, height, [=](int x, int y, uint8_t* p) {
    // Steps from the nearest corner, across plus down. Sums 0 to 2 are transparent, 3 is the soft
    // edge and the rest is opaque: pixel (1, 1) gives 2 and alpha 0, (1, 2) gives 3 and alpha 140,
    // (2, 2) gives 4 and alpha 255.
    const int corner = std::min(x, width - 1 - x) + std::min(y, height - 1 - y);
    const int band = (x * 7) % 40;
    p[0] = Byte(42 + band / 4);
    p[1] = Byte(72 + band / 3);
    p[2] = Byte(122 + band / 2);
    p[3] = corner < 3 ? 0 : corner == 3 ? 140 : 255;
  });
}

void SynthesiseCatalogue() {
  Paint(0, 200, 180, [](int x, int y, uint8_t* p) {
    // Positive inside a triangle with its tip at (100, 0) that widens downwards. On row 90, x =
    // 100 gives 9000 (opaque), x = 149 gives 180 (the half-transparent rim) and x = 150 gives 0
    // (transparent).
    const int inside = y * 100 - std::abs(x - 100) * 180;
    p[0] = 236;
    p[1] = 234;
    p[2] = 47;
    p[3] = inside > 200 ? 255 : inside > 0 ? 128 : 0;
  });
  Paint(8, 700, 400, [](int x, int y, uint8_t* p) {
    // Opaque stripes 40 pixels wide repeat every 120. The glow is the first 6 columns after a
    // stripe: x 0 to 39 is stroke, 40 to 45 glow, 46 to 119 empty.
    const bool stroke = (x / 40) % 3 == 0 && y > 80 && y < 320;
    const bool glow = !stroke && (x / 40) % 3 == 1 && y > 70 && y < 330 && x % 40 < 6;
    p[0] = 240;
    p[1] = Byte(200 - y / 4);
    p[2] = 90;
    p[3] = stroke ? 255 : glow ? 100 : 0;
  });
  Paint(22, 1280, 768, [](int x, int y, uint8_t* p) {
    p[0] = Byte(20 + x / 20);
    p[1] = Byte(30 + y / 12);
    p[2] = Byte(90 + (x + y) / 30);
    p[3] = 255;
  });
  Paint(24, 1280, 768, [](int x, int y, uint8_t* p) {
    p[0] = Byte(150 + (x * 13 + y * 7) % 60);
    p[1] = Byte(170 + (x * 3 + y * 11) % 40);
    p[2] = Byte(200 + (x + y) % 50);
    p[3] = 128;
  });
  for (const int id : {27, 29, 31, 35}) PaintBar(id, 150, 30);
  PaintBar(33, 50, 15);
  PaintBar(37, 250, 30);
  PaintBar(39, 400, 100);
  // The odd ids from 47 to 253 are the normal and hovered pictures of the 52 letters: the last
  // letter, k = 51, has 47 + 204 = 251 and 253.
  for (int id = 47; id <= 253; id += 2)
    Paint(id, 20, 20, [id](int x, int y, uint8_t* p) {
      // The upright starts at column 7 to 11 depending on the id, so the keys are not all the same
      // picture.
      const int cx = 7 + id % 5;
      const bool stroke = (x >= cx && x <= cx + 2 && y >= 4 && y <= 16) || (y == 10 && x >= 5 && x <= 15);
      const bool rim = !stroke && x >= cx - 1 && x <= cx + 3 && y >= 3 && y <= 17;
      p[0] = p[1] = p[2] = 255;
      p[3] = stroke ? 255 : rim ? 80 : 0;
    });
  // Bind as the catalogue does.
  for (const int quad : {3, 5, 7}) CreateQuad(quad, 0);
  CreateQuad(9, 8);
  CreateQuad(23, 22);
  CreateQuad(25, 24);
  CreateQuad(26, 24);
  for (int sprite = 27; sprite <= 39; sprite += 2) CreateQuad(sprite + 1, sprite);
  for (int sprite = 47; sprite <= 253; sprite += 2) CreateQuad(sprite + 1, sprite);
}

// Set once by PrepareScreen; PrintRatios reads it to say which pictures were measured.
bool realArt = false;

// Each benchmark calls this, but only the first call does the work. InitSettings comes before
// LoadSprites, which takes the pointer's size from GameSettings.
void PrepareScreen() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  headless::Reset();
  InitSettings();
  LoadFonts();
  OpenDisplay(kWidth, kHeight, 32, u"bench", 2, 60);
  LoadSprites();
  realArt = EmbeddedImages().size() == kCatalogueImages;
  if (!realArt) SynthesiseCatalogue();
}

// ---- The frames ----------------------------------------------------------------------------

constexpr int kScrollSteps = 16;

// The shared background at one of kScrollSteps scroll positions spread over the 2560 cycle.
std::vector<Draw> Background(int step) {
  // Steps are 160 pixels apart, so a runs from -1280 to 1120. The second cloud lies 1280 to the
  // other side, so the two pictures meet edge to edge: step 3 gives a = -800 and b = 480, step 9
  // gives a = 160 and b = -1120.
  const int a = step * (2560 / kScrollSteps) - 1280;
  const int b = a >= 0 ? a - 1280 : a + 1280;
  return {{25, a, 0, 255}, {26, b, 0, 255}, {23, 0, 0, kPanelAlpha}};
}

// The save-slot menu with all three slots used: 16 quads over the background.
std::vector<Draw> MenuFrame(int step) {
  std::vector<Draw> draws = Background(step);
  for (int slot = 0; slot < 3; ++slot) draws.push_back({32, 100, 100 + 50 * slot, 255});
  for (const int y : {300, 350, 400, 500}) draws.push_back({28, 100, y, 255});
  for (int slot = 0; slot < 3; ++slot) {
    draws.push_back({38, 250, 100 + 50 * slot, 255});
    draws.push_back({34, 227, 107 + 50 * slot, 255});
  }
  return draws;
}

// The name entry with ten letters chosen: 67 quads over the background.
std::vector<Draw> NameEntryFrame(int step) {
  std::vector<Draw> draws = Background(step);
  draws.push_back({38, 250, 100, 255});
  draws.push_back({28, 100, 100, 255});
  // Four rows of 13 keys, 50 pixels apart. Letter k = 25 falls in column 12 of row 1, so quad 148
  // is drawn at (860, 250).
  for (int k = 0; k < 52; ++k) draws.push_back({48 + 4 * k, 260 + 50 * (k % 13), 200 + 50 * (k / 13), 255});
  draws.push_back({28, 580, 390, 255});
  draws.push_back({28, 740, 390, 255});
  // Takes every fifth letter, 0 to 45, so the ten are different pictures. They are 15 pixels
  // apart, so 20-pixel keys overlap their neighbours by 5.
  for (int i = 0; i < 10; ++i) draws.push_back({48 + 4 * (i * 5 % 52), 280 + 15 * i, 105, 255});
  return draws;
}

// The intro while the title fades in: the three emblem pieces at their final places and the
// title at one of the fade's alphas (neither alpha 255: the general blend).
std::vector<Draw> IntroFrame(int step) {
  // The 16 steps run through ten alphas, so steps 10 to 15 repeat the first six and the values 5
  // to 125 count twice in a full cycle.
  constexpr int kFade[] = {5, 25, 50, 75, 100, 125, 150, 175, 200, 225};
  return {{3, 412, 104, 255}, {5, 313, 284, 255}, {7, 511, 284, 255},
          {9, 162, 184, kFade[step % 10]}};
}

constexpr Draw kCursor{21, 512, 384, 255};

// One text of the frame's text pass.
struct Text {
  int x, y;
  // A view only: the tables below point at string literals, which live as long as the program.
  std::u16string_view text;
  bool heading;
};

const std::vector<Text> kMenuTexts = {
    {110, 70, u"Welches Spiel ?", true}, {120, 105, u"Spiel 1", false},
    {120, 155, u"Spiel 2", false},       {120, 205, u"Spiel 3", false},
    {120, 305, u"Kopieren", false},      {120, 355, u"L\u00f6schen", false},
    {120, 405, u"Optionen", false},      {120, 505, u"Beenden", false},
    {285, 106, u"Alrik", false},         {285, 156, u"Brunhild", false},
    {285, 206, u"Corvin", false}};

const std::vector<Text> kNameEntryTexts = {{110, 70, u"Name ?", true},
                                           {120, 105, u"Zur\u00fcck", false},
                                           {600, 395, u"L\u00f6schen", false},
                                           {760, 395, u"Speichern", false}};

// Slots from the font table: Arial starts at 34 and size 12 adds 2 * (12 - 8) = 8, giving 42 for
// normal and 43 for bold.
constexpr int kHeadingFont = 43;
constexpr int kTextFont = 42;

// ---- Our compositor ------------------------------------------------------------------------

void ComposeOurs(const std::vector<Draw>& scene, const std::vector<Text>* texts = nullptr) {
  ClearDisplay(0);
  BeginQuadBatch();
  for (const Draw& d : scene) DrawQuad(d.quad, d.x, d.y, d.alpha);
  EndQuadBatch();
  // Without texts the whole pass is skipped, so the plain rows contain no cost of opening the
  // canvas or choosing fonts.
  if (texts != nullptr) {
    BeginDrawing(ScreenCanvas());
    SetTransparentText(1);
    for (const Text& t : *texts) {
      SetDrawingFont(FontHandle(t.heading ? kHeadingFont : kTextFont));
      DrawText(t.x, t.y, t.text);
    }
    EndDrawing();
  }
  // The pointer has a batch of its own because it must lie above the texts, which are drawn after
  // the scene's batch has ended.
  BeginQuadBatch();
  DrawQuad(kCursor.quad, kCursor.x, kCursor.y, kCursor.alpha);
  EndQuadBatch();
}

// ---- pixman --------------------------------------------------------------------------------

struct PixmanScene {
  pixman_image_t* screen = nullptr;
  std::vector<uint32_t> screenBits;
  std::map<int, pixman_image_t*> quadImages;  // premultiplied a8r8g8b8 per quad's sprite
  std::map<int, pixman_image_t*> masks;       // solid alpha masks
  // Owns the pixels behind quadImages, since pixman keeps only a pointer to them. Adding an entry
  // may move the inner vectors but not their buffers, so images made earlier stay valid.
  std::vector<std::vector<uint32_t>> storage;
};

// Built on the first call and then reused, so sprites changed or bound later are not picked up.
PixmanScene& Pixman() {
  static PixmanScene scene;
  if (scene.screen != nullptr) return scene;
  scene.screenBits.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  scene.screen = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                          scene.screenBits.data(), kWidth * 4);
  std::map<int, pixman_image_t*> bySprite;
  // The highest quad bound here is 254, the last hovered key. A negative sprite id marks a quad
  // with nothing bound.
  for (int quad = 0; quad < 256; ++quad) {
    const int sprite = core::QuadSpriteId(quad);
    if (sprite < 0) continue;
    // Quads that show the same sprite share one converted image, as 3, 5 and 7 do with the emblem.
    if (bySprite.count(sprite) == 0) {
      core::SpritePixels pixels;
      core::AccessSpritePixels(sprite, pixels);
      auto& bits = scene.storage.emplace_back(static_cast<size_t>(pixels.width) * pixels.height);
      for (size_t i = 0; i < bits.size(); ++i) {
        const uint8_t* p = pixels.rgba + i * 4;
        const uint32_t a = p[3];
        // Premultiplies with rounding to the nearest value, as pixman's OVER expects: c = 200 at a
        // = 128 gives (25600 + 127) / 255 = 100. At a = 255 the colour is unchanged.
        auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
        bits[i] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
      }
      bySprite[sprite] = pixman_image_create_bits(PIXMAN_a8r8g8b8, pixels.width, pixels.height,
                                                  bits.data(), pixels.width * 4);
    }
    scene.quadImages[quad] = bySprite[sprite];
  }
  return scene;
}

// Masks are kept by alpha, so a value is built only the first time it is drawn and later frames
// reuse it.
pixman_image_t* SolidMask(PixmanScene& scene, int alpha) {
  auto& mask = scene.masks[alpha];
  if (mask == nullptr) {
    // Multiplying by 257 stretches 8 bits to pixman's 16 exactly: 255 becomes 65535 and the
    // panel's 190 becomes 48830.
    const pixman_color_t colour{0, 0, 0, static_cast<uint16_t>(alpha * 257)};
    mask = pixman_image_create_solid_fill(&colour);
  }
  return mask;
}

void ComposePixmanDraw(PixmanScene& scene, const Draw& d) {
  const auto it = scene.quadImages.find(d.quad);
  // Unbound quads and alphas of 0 or less draw nothing.
  if (it == scene.quadImages.end() || d.alpha <= 0) return;
  pixman_image_t* src = it->second;
  // Alpha 255 needs no mask: pixman's fastest OVER.
  pixman_image_t* mask = d.alpha >= 255 ? nullptr : SolidMask(scene, d.alpha);
  // The whole picture is passed even where it leaves the screen, as a cloud at x = -800 does;
  // pixman clips it to the destination.
  pixman_image_composite32(PIXMAN_OP_OVER, src, mask, scene.screen, 0, 0, 0, 0, d.x, d.y,
                           pixman_image_get_width(src), pixman_image_get_height(src));
}

void ComposePixman(PixmanScene& scene, const std::vector<Draw>& draws) {
  const pixman_color_t black{0, 0, 0, 0xFFFF};
  const pixman_rectangle16_t all{0, 0, kWidth, kHeight};
  // SRC replaces what the previous frame left instead of blending over it.
  pixman_image_fill_rectangles(PIXMAN_OP_SRC, scene.screen, &black, 1, &all);
  for (const Draw& d : draws) ComposePixmanDraw(scene, d);
  ComposePixmanDraw(scene, kCursor);
}

// ---- Benchmarks ----------------------------------------------------------------------------

using FrameFn = std::vector<Draw> (*)(int);

void OursFrame(benchmark::State& state, FrameFn frame, core::BlendPath path,
               const std::vector<Text>* texts = nullptr) {
  PrepareScreen();
  if (!core::BlendPathAvailable(path)) {
    state.SkipWithError("path not available on this processor");
    return;
  }
  // The blend path is global, so it is put back after the loop; otherwise a forced path would
  // carry over into the benchmarks that ask for the active one.
  const core::BlendPath saved = core::ActiveBlendPath();
  core::SetBlendPath(path);
  std::vector<std::vector<Draw>> frames;
  // The lists are built before the timed loop, so building them is not measured.
  for (int s = 0; s < kScrollSteps; ++s) frames.push_back(frame(s));
  int step = 0;
  for (auto _ : state) {
    ComposeOurs(frames[step], texts);
    step = (step + 1) % kScrollSteps;
    // Makes a pixel of the result count as used, so the compiler can't treat the drawing as
    // needless.
    benchmark::DoNotOptimize(core::Framebuffer()[0]);
  }
  core::SetBlendPath(saved);
}

void PixmanFrame(benchmark::State& state, FrameFn frame) {
  PrepareScreen();
  PixmanScene& scene = Pixman();
  std::vector<std::vector<Draw>> frames;
  for (int s = 0; s < kScrollSteps; ++s) frames.push_back(frame(s));
  int step = 0;
  for (auto _ : state) {
    ComposePixman(scene, frames[step]);
    step = (step + 1) % kScrollSteps;
    benchmark::DoNotOptimize(scene.screenBits[0]);
  }
}

// PrintRatios looks results up by these function names, built as BM_, the scene, an underscore and
// the variant. A renamed function still runs, but its ratio row silently disappears.
void BM_IntroFade_Ours(benchmark::State& s) { OursFrame(s, IntroFrame, core::ActiveBlendPath()); }
void BM_IntroFade_Pixman(benchmark::State& s) { PixmanFrame(s, IntroFrame); }
void BM_Menu_Ours(benchmark::State& s) { OursFrame(s, MenuFrame, core::ActiveBlendPath()); }
void BM_Menu_OursSse2(benchmark::State& s) { OursFrame(s, MenuFrame, core::BlendPath::Sse2); }
void BM_Menu_OursReference(benchmark::State& s) { OursFrame(s, MenuFrame, core::BlendPath::Reference); }
void BM_Menu_OursWithText(benchmark::State& s) {
  OursFrame(s, MenuFrame, core::ActiveBlendPath(), &kMenuTexts);
}
void BM_Menu_Pixman(benchmark::State& s) { PixmanFrame(s, MenuFrame); }
void BM_NameEntry_Ours(benchmark::State& s) { OursFrame(s, NameEntryFrame, core::ActiveBlendPath()); }
void BM_NameEntry_OursSse2(benchmark::State& s) { OursFrame(s, NameEntryFrame, core::BlendPath::Sse2); }
void BM_NameEntry_OursWithText(benchmark::State& s) {
  OursFrame(s, NameEntryFrame, core::ActiveBlendPath(), &kNameEntryTexts);
}
void BM_NameEntry_Pixman(benchmark::State& s) { PixmanFrame(s, NameEntryFrame); }

BENCHMARK(BM_IntroFade_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntroFade_Pixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Menu_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Menu_OursSse2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Menu_OursReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Menu_OursWithText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Menu_Pixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameEntry_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameEntry_OursSse2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameEntry_OursWithText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameEntry_Pixman)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per frame so the ratios can be printed after the table. Both wall
// time and CPU time are kept: on a busy machine the CPU time is the steadier of the two.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Failed runs and aggregates such as means are left out. With repetitions, a later run
    // replaces the earlier one under the same name.
    for (const Run& run : runs)
      if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration)
        times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nPictures: %s\n", realArt ? "the built-in art (115 images)"
                                            : "stand-ins of the catalogue's sizes and alpha");
    std::printf("Frames: clear, clouds x2, panel at 190, scene quads, pointer batch; the\n"
                "WithText rows add our text pass (pixman's frame has no text). IntroFade: clear,\n"
                "three emblem pieces, the title at a fade alpha, pointer batch.\n");
    std::printf("%-10s %-14s %10s %10s %8s   %10s %10s %8s\n", "frame", "ours", "wall us",
                "pixman", "ratio", "cpu us", "pixman", "ratio");
    for (const char* scene : {"Menu", "NameEntry", "IntroFade"}) {
      const Times pixman = Get(std::string("BM_") + scene + "_Pixman");
      // Without a pixman time, for example when a filter left that benchmark out, there is nothing
      // to divide by and the scene is skipped.
      if (pixman.wall <= 0 || pixman.cpu <= 0) continue;
      for (const char* variant : {"Ours", "OursSse2", "OursReference", "OursWithText"}) {
        const Times ours = Get(std::string("BM_") + scene + "_" + variant);
        // Variants that did not run have time 0 and get no row; IntroFade, for one, has only the
        // plain variant. A ratio below 1 means ours is faster: 500 against 1000 gives 0.50.
        if (ours.wall > 0)
          std::printf("%-10s %-14s %10.1f %10.1f %8.2f   %10.1f %10.1f %8.2f\n", scene, variant,
                      ours.wall, pixman.wall, ours.wall / pixman.wall, ours.cpu, pixman.cpu,
                      ours.cpu / pixman.cpu);
      }
    }
  }

 private:
  struct Times {
    // Zero stands for "not measured", which is what Get returns for an unknown name.
    double wall = 0;
    double cpu = 0;
  };
  Times Get(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? Times{} : it->second;
  }
  std::map<std::string, Times> times_;
};

// How far pixman's own rounding lands from the exact rule on the menu frame (for information).
void PrintPixmanDifference() {
  PrepareScreen();
  // Both sides compose step 3, without texts because the pixman frame has none.
  ComposeOurs(MenuFrame(3));
  const uint32_t* ours = core::Framebuffer();
  PixmanScene& scene = Pixman();
  ComposePixman(scene, MenuFrame(3));
  int maxDiff = 0;
  size_t differing = 0;
  for (size_t i = 0; i < scene.screenBits.size(); ++i) {
    int worst = 0;
    // Compares the three colour bytes at shifts 0, 8 and 16 and leaves out the top byte, which
    // carries no colour. A pixel counts once, by its worst channel.
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(static_cast<int>((ours[i] >> shift) & 0xFF) -
                                       static_cast<int>((scene.screenBits[i] >> shift) & 0xFF)));
    if (worst > 0) ++differing;
    maxDiff = std::max(maxDiff, worst);
  }
  std::printf("pixman vs exact rule on the menu frame: %zu pixels differ, at most by %d\n",
              differing, maxDiff);
}

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the options it knows from argv, so whatever is left over is a mistake and
  // ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("Blend path: %s\n",
              core::ActiveBlendPath() == core::BlendPath::Avx2 ? "AVX2 (run-time dispatch)" : "SSE2");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  PrintPixmanDifference();
  benchmark::Shutdown();
  return 0;
}

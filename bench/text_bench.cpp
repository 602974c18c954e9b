// Cost of text: the per-frame text passes of the save-slot menu and the name entry (glyphs
// cached), the same with cold caches, and filling the 68 font slots at start-up.
#include <benchmark/benchmark.h>

#include "assets/fonts.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/headless/headless.h"

namespace {

constexpr int kHeadingSlot = 43;
constexpr int kTextSlot = 42;

struct Text {
  int x, y;
  std::u16string_view text;
};

// The save-slot menu with three used slots: heading, seven captions, three names.
constexpr Text kMenuTexts[] = {
    {120, 105, u"Spiel 1"},  {120, 155, u"Spiel 2"},   {120, 205, u"Spiel 3"},
    {120, 305, u"Kopieren"}, {120, 355, u"L\u00f6schen"}, {120, 405, u"Optionen"},
    {120, 505, u"Beenden"},  {285, 106, u"Veydrin"},   {285, 156, u"Aldora"},
    {285, 206, u"Kastellan"},
};

// The name entry with letters typed: heading, back, erase, save, the character count.
constexpr Text kNameEntryTexts[] = {
    {120, 105, u"Zur\u00fcck"},
    {600, 395, u"L\u00f6schen"},
    {760, 395, u"Speichern"},
    {10, 10, u"Number of characters: 7"},
};

void OpenScreen() {
  headless::Reset();
  OpenDisplay(1024, 768, 32, u"bench", 2, 60);
}

template <size_t N>
void TextPass(std::u16string_view heading, const Text (&texts)[N]) {
  BeginDrawing(ScreenCanvas());
  SetTransparentText(1);
  SetDrawingFont(FontHandle(kHeadingSlot));
  DrawText(110, 70, heading);
  SetDrawingFont(FontHandle(kTextSlot));
  for (const Text& t : texts) DrawText(t.x, t.y, t.text);
  EndDrawing();
}

void BM_MenuTextPass(benchmark::State& state) {
  LoadFonts();
  OpenScreen();
  for (auto _ : state) TextPass(u"Welches Spiel ?", kMenuTexts);
}
BENCHMARK(BM_MenuTextPass)->Unit(benchmark::kMicrosecond);

void BM_NameEntryTextPass(benchmark::State& state) {
  LoadFonts();
  OpenScreen();
  for (auto _ : state) TextPass(u"Name ?", kNameEntryTexts);
}
BENCHMARK(BM_NameEntryTextPass)->Unit(benchmark::kMicrosecond);

// The first frame after start-up rasterises every glyph it meets.
void BM_MenuTextPassColdCache(benchmark::State& state) {
  OpenScreen();
  for (auto _ : state) {
    state.PauseTiming();
    LoadFonts();
    state.ResumeTiming();
    TextPass(u"Welches Spiel ?", kMenuTexts);
  }
}
BENCHMARK(BM_MenuTextPassColdCache)->Unit(benchmark::kMicrosecond);

void BM_LoadFonts(benchmark::State& state) {
  for (auto _ : state) LoadFonts();
}
BENCHMARK(BM_LoadFonts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

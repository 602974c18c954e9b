// Placeholder until text and drawing are built: no font is made and no pass begins.
#include "platform/drawing.h"

int LoadFont(int, std::u16string_view, int, int) { return 0; }
Font FontHandle(int) { return nullptr; }
DrawTarget ScreenCanvas() { return {DrawTarget::Screen, -1}; }
DrawTarget SpriteCanvas(int) { return {}; }
int BeginDrawing(DrawTarget) { return 0; }
void EndDrawing() {}
void SetTransparentText(int) {}
void SetDrawingFont(Font) {}
int DrawText(int x, int, std::u16string_view, uint32_t) { return x; }
int DrawText(int x, int, std::u16string_view) { return x; }
void DrawCircle(int, int, int, uint32_t) {}
void FreeAllFonts() {}
void ReleaseDrawing() {}

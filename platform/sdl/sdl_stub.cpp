// Placeholder SDL backend so that the program links; replaced by the real backend.
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/core/input_events.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/sprites.h"

// Answers the platform calls with fixed values: the start-up calls and number queries give 0,
// which for the Init functions means failure, and windows count as normal. Only ShowMessage and
// EndProcess have an effect.
void ExamineDesktop() {}
int DesktopDepth(int) { return 0; }
int DesktopRefreshRate(int) { return 0; }
int OpenDisplay(int, int, int, std::u16string_view, int, int) { return 0; }
void CloseDisplay() {}
int PresentFrame() { return 0; }
void ReleaseDisplayDevice() {}
int OpenWindow(int, int, int, int, int, std::u16string_view, int) { return 0; }
int WaitWindowEvent() { return 0; }
int WindowState(int) { return kWindowNormal; }
void CloseAllWindows() {}
int InitKeyboard() { return 0; }
int InitMouse() { return 0; }
int InitSprites() { return 0; }
int InitQuads() { return 0; }
void BackendSetMouseCaptured(bool) {}
uint32_t GetTickCount() { return 0; }
// Prints the number of UTF-16 units, not the text, which %s cannot take: u"Error" gives 5.
void ShowMessage(std::u16string_view, std::u16string_view text) {
  std::fprintf(stderr, "Lumora: %zu\n", text.size());
}
void EndProcess(int code) { std::exit(code); }

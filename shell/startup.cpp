// Entry sequence and exit path of the program.
#include "shell/startup.h"

#include "assets/fonts.h"
#include "assets/music.h"
#include "assets/sprite_catalogue.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "platform/sprites.h"
#include "profiles/preferences_file.h"
#include "scenes/captions.h"
#include "scenes/layout.h"
#include "shell/main_loop.h"
#include "shell/screen.h"
#include "shell/settings.h"

namespace {

// Brings the program up in a fixed order, hands control to the main loop and takes it down by a
// single path. Each facility is paired with the message for a start function that returns 0, and
// the first such failure ends the program. Quitting and fatal messages both pass through
// ExitProgram.
struct FacilityCheck {
  int (*start)();
  const char16_t* failureText;
};

constexpr FacilityCheck kFacilityChecks[] = {
    {InitKeyboard, u"Can't initialize Keyboard environment"},
    {InitMouse, u"Can't initialize Mouse environment"},
    {InitSprites, u"Can't initialize Sprite environment"},
    {InitQuads, u"Can't initialize Sprite3D environment"},
    {InitSound, u"Can't initialize Sound environment"},
};

}  // namespace

void InitSubsystems() {
  for (const auto& check : kFacilityChecks) {
    if (check.start() == 0) EndWithMessage(check.failureText);
  }
}

void RunGameStartup() {
  InitSubsystems();
  // Must precede OpenGameScreen, which reads the display size, depth and refresh rate from
  // GameSettings.
  InitSettings();
  InitLayout();
  InitCaptions();
  LoadFonts();
  OpenGameScreen();
  LoadSprites();
  LoadMusic();
}

void RunGame() {
  RunGameStartup();
  RunMainLoop();
  ExitProgram();
}

// Also runs after a failed start: if InitMouse returns 0, sprites, quads and sound were never
// started, so these calls must cope with that.
void Shutdown() {
  CloseAllWindows();
  ShutdownSound();
  ClosePreferences();
  ReleaseMouse();
  ReleaseKeyboard();
  CloseDisplay();
  ReleaseDisplayDevice();
  FreeAllQuads();
  FreeAllFonts();
  ReleaseDrawing();
}

void ExitProgram() {
  Shutdown();
  EndProcess(0);
}

void EndWithMessage(std::u16string_view text) {
  // Shown before Shutdown, which closes the windows and releases the input.
  ShowMessage(u"Lumora", text);
  ExitProgram();
}

// The modal message box of a fatal start-up failure, with its text on standard error as well.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/message.h"
#include "platform/sdl/sdl_display_server.h"

void ShowMessage(std::u16string_view caption, std::u16string_view text) {
  const std::string title = Utf16ToUtf8(caption);
  const std::string message = Utf16ToUtf8(text);
  // Written before the box, always: SDL cannot tell a box that failed from one the player
  // closed (its zenity helper exits with status 1 for both, for instance when no display
  // server answers), so the box alone may show nothing at all.
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
  // With no display server answering (none in the session, or the compositor has gone away)
  // there is nothing to show a box on, and standard error is all. Asking SDL anyway is not
  // harmless: SDL 2.32's Wayland box (src/video/wayland/SDL_waylandmessagebox.c,
  // get_zenity_version) takes the status 1 of a `zenity --version` that could not open a
  // display for success and parses its empty output, a null pointer, and the program dies of
  // a segmentation fault.
  if (!sdl::DisplayServerAnswers()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

// The modal message box of a fatal start-up failure; standard error when no box can be shown.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/message.h"

void ShowMessage(std::u16string_view caption, std::u16string_view text) {
  const std::string title = Utf16ToUtf8(caption);
  const std::string message = Utf16ToUtf8(text);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) == 0)
    return;
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
}

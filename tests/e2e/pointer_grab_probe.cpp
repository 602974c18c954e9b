// Tells the end-to-end tests whether some client of the X server holds the pointer grab: exit
// code 0 when one does, 1 when the pointer is free, 2 when no X server answers.
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("no X server\n", stderr);
    return 2;
  }
  // A grab of our own succeeds only while nobody else holds one; it is given back at once.
  const int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask,
                                  GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (result == GrabSuccess) XUngrabPointer(display, CurrentTime);
  XCloseDisplay(display);
  std::puts(result == AlreadyGrabbed ? "held" : "free");
  return result == AlreadyGrabbed ? 0 : 1;
}

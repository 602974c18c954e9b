// The program's Xlib error handler, against a real X server (run under xvfb-run): a request on a
// window or an input device that is already gone is reported and the program goes on; any other
// error still goes to the handler installed before, which by default is Xlib's own (it ends the
// program).
// Each case runs in a fresh process (death tests re-run the program), since the handler is
// installed once per process.
// gtest first: Xlib defines macros (None, Bool) that clash with names of gtest's.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
// clang-format on

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/sdl_backend.h"

namespace {

Display* OpenServer() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X server at DISPLAY\n");
    std::exit(2);
  }
  return display;
}

// A window that existed and was destroyed, as a window manager's frame is.
Window GoneWindow(Display* display) {
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, window);
  XSync(display, False);
  return window;
}

void AskForCoordinates(Display* display, Window window) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  XSync(display, False);
}

// Frees a pixmap that never existed: BadPixmap, an error on no window.
void FreeUnknownPixmap(Display* display) {
  XFreePixmap(display, GoneWindow(display));
  XSync(display, False);
}

// Asks XInput about a device the server does not have (one pulled out a moment before):
// BadDevice. True when the answer came back empty, as it does for an error.
bool AskAboutGoneDevice(Display* display) {
  int count = 0;
  XIDeviceInfo* info = XIQueryDevice(display, 250, &count);
  if (info != nullptr) XIFreeDeviceInfo(info);
  return info == nullptr;
}

int otherErrors = 0;
int CountingHandler(Display*, XErrorEvent*) {
  ++otherErrors;
  return 0;
}

class XErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  }
};

TEST_F(XErrors, AWindowAlreadyGoneIsReportedAndTheProgramGoesOn) {
  EXPECT_EXIT(
      {
        sdl::InstallXErrorHandler();
        Display* display = OpenServer();
        AskForCoordinates(display, GoneWindow(display));
        AskForCoordinates(display, GoneWindow(display));
        // The connection still serves requests.
        XSync(display, False);
        std::fprintf(stderr, "still running\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "window 0x[0-9a-f]+, which is gone(.|\n)*still running");
}

TEST_F(XErrors, AnInputDeviceAlreadyGoneIsReportedAndTheProgramGoesOn) {
  EXPECT_EXIT(
      {
        sdl::InstallXErrorHandler();
        Display* display = OpenServer();
        const bool empty = AskAboutGoneDevice(display) && AskAboutGoneDevice(display);
        XSync(display, False);
        std::fprintf(stderr, "still running, %s\n", empty ? "no answer" : "an answer");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "input device 250, which is gone(.|\n)*still running, no answer");
}

TEST_F(XErrors, WithoutTheHandlerAGoneInputDeviceEndsTheProgram) {
  EXPECT_EXIT(
      {
        Display* display = OpenServer();
        AskAboutGoneDevice(display);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "X Error of failed request: +XI_BadDevice");
}

TEST_F(XErrors, AnyOtherErrorKeepsXlibsDefaultWhichEndsTheProgram) {
  EXPECT_EXIT(
      {
        sdl::InstallXErrorHandler();
        Display* display = OpenServer();
        FreeUnknownPixmap(display);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "X Error of failed request: +BadPixmap");
}

TEST_F(XErrors, AnyOtherErrorGoesToTheHandlerInstalledBefore) {
  EXPECT_EXIT(
      {
        XSetErrorHandler(&CountingHandler);
        sdl::InstallXErrorHandler();
        sdl::InstallXErrorHandler();  // a second call changes nothing
        Display* display = OpenServer();
        FreeUnknownPixmap(display);
        AskForCoordinates(display, GoneWindow(display));
        std::fprintf(stderr, "errors passed on: %d\n", otherErrors);
        std::exit(otherErrors == 1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "errors passed on: 1");
}

}  // namespace

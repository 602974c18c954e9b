// A window manager that says it runs and does nothing else, for the end-to-end tests: it holds
// the screen's manager selection (WM_S0) and names a window of its own in
// _NET_SUPPORTING_WM_CHECK, as every window manager does, but never minimizes, moves or focuses
// a window, as the X window managers of some Wayland compositors never minimize one. It runs
// until it is killed, and says "ready" on standard output once it holds the selection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "idle_window_manager: no X server\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  const Window own = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, own, check, XA_WINDOW, 32, PropModeReplace,
                  (const unsigned char*)&own, 1);
  XChangeProperty(display, own, name, utf8, 8, PropModeReplace, (const unsigned char*)"idle", 4);
  XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
                  (const unsigned char*)&own, 1);
  XChangeProperty(display, root, supported, XA_ATOM, 32, PropModeReplace,
                  (const unsigned char*)&check, 1);
  char selection[32];
  snprintf(selection, sizeof selection, "WM_S%d", DefaultScreen(display));
  const Atom manager = XInternAtom(display, selection, False);
  XSetSelectionOwner(display, manager, own, CurrentTime);
  XSync(display, False);
  if (XGetSelectionOwner(display, manager) != own) {
    fprintf(stderr, "idle_window_manager: another window manager holds %s\n", selection);
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

// A Wayland compositor of the tests' own, on a thread of its own: one seat with a pointer, a
// tablet manager that gives every tablet seat a tablet, a pen and a pad (with a group, a ring and
// a strip), surfaces that show nothing, and the outputs the test adds (without xdg-output). The
// test drives its input and outputs and counts the objects the client has not destroyed yet.
#pragma once

#include <functional>
#include <memory>
#include <string>

class FakeCompositor {
 public:
  // Listens on a new socket in XDG_RUNTIME_DIR, which must be set.
  FakeCompositor();
  ~FakeCompositor();
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  // The socket's name, for wl_display_connect and WAYLAND_DISPLAY.
  const std::string& Socket() const;

  // Input, to every client's pointers and tools; `surface` counts the surfaces made so far, from
  // 0. Each ends with a frame.
  void PointerEnter(int surface, double x, double y);
  void PointerMotion(double x, double y);
  void PointerLeave();
  void ToolProximityIn(int surface);
  void ToolMotion(double x, double y);
  void ToolProximityOut();
  void ToolRemoved();
  // The seat's global goes away.
  void RemoveSeat();
  // The seat says whether it has a pointer (the only mouse unplugged and plugged in again).
  void SetPointerCapability(bool present);

  // An output of the given mode (as the panel counts it), whole-number scale and turn (a
  // quarter when `turned`); returns its number, from 0. Changing it tells every client at once.
  int AddOutput(int width, int height, int scale, bool turned);
  void ChangeOutput(int output, int width, int height, int scale, bool turned);
  void RemoveOutput(int output);

  // The objects of each kind that clients still hold.
  struct Live {
    int pointers = 0;
    int pointersMade = 0;  // ever, by any client
    int tabletSeats = 0;
    int tablets = 0;
    int tools = 0;
    int pads = 0;
    int groups = 0;
    int rings = 0;
    int strips = 0;
  };
  Live Objects();

  struct Impl;  // the compositor's state, on its thread

 private:
  std::unique_ptr<Impl> impl_;
};

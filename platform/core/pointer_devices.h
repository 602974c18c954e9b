// Which pointing device moved the system's pointer last, told check by check from what the
// display server reports: a relative mouse, or a device that reports positions (a remote
// desktop's or a virtual machine's pointer, a tablet, a pen). The backend checks after each
// handling of the events while the game holds the mouse, with the pointer's place on the
// screen and the last raw motion the server reported since the check before.
#pragma once

#include <vector>

namespace core {

class PointerDevices {
 public:
  struct RawMotion {
    bool absoluteAxes = false;  // the device's X and Y axes say they report positions
    bool has[2] = {false, false};
    double value[2] = {0.0, 0.0};
  };

  struct Check {
    bool rawMotion = false;  // raw motion came since the last check; `raw` is its last
    RawMotion raw;
    int screenX = 0;  // where the pointer stands on the screen
    int screenY = 0;
    int windowLeft = 0;  // where the window stands, and its size
    int windowTop = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    // The window had an event of its own since the last check (focus, a move, a size): SDL
    // itself may have moved the pointer for it (SDL 3 puts the pointer back where the game's
    // pointer stands whenever it leaves relative mode, which it does while the window is
    // without focus), and such a move is no device's.
    bool windowEvent = false;
  };

  struct Verdict {
    bool place = false;         // the pointer goes where the system's pointer stands
    bool dropRelative = false;  // the relative motion of this handling is no mouse's
  };

  Verdict Judge(const Check& check);

  // The mouse was taken or given back: the next check only notes where things stand.
  void Forget();

 private:
  bool known_ = false;
  Check last_;
  bool positionsLast_ = false;
};

// An output of a Wayland compositor: its size in real pixels (its current mode) and in logical
// ones (its real size over its scale).
struct OutputSize {
  int pixelWidth = 0;
  int pixelHeight = 0;
  int logicalWidth = 0;
  int logicalHeight = 0;
};

// A Wayland compositor reports the pointer's place in the surface's units, the logical pixels
// of the output; SDL counts the window in those units (SDL 2) or in the output's real pixels
// (SDL 3, which scales to the display). Window units per surface unit, for a full-screen window
// of the given size in window units and in pixels: 1 where an output's logical size is the
// window's, else the window's size over the logical size of the output with the window's pixels
// (the only output where there is one), 1 where none is known or the ratio makes no sense.
double WindowUnitsPerSurfaceUnit(int width, int height, int pixelWidth, int pixelHeight,
                                 const std::vector<OutputSize>& outputs);

}  // namespace core

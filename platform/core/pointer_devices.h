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

// A mouse's relative motion summed from the raw motion the display server reports, event by
// event, in the device's units, one unit per picture pixel. Raw motion comes in fractions (a
// mouse of more than 1000 dpi moved slowly reports less than a unit per event): whole units go
// on to the pointer, what is less than a unit is carried to the next event, so that many small
// moves add up to the distance the mouse went, whatever their signs.
class RelativeMotion {
 public:
  // The largest value of one event that can be a mouse's motion (a 16-bit report's range and
  // then some); an event with a larger value or one that is not a number is a faulty device's.
  static constexpr double kLargestMove = 65536.0;

  // One raw motion event (an axis it does not carry did not move). A device whose axes report
  // positions places the pointer rather than moving it: its event adds nothing and the carried
  // fraction goes, as it does at any placing. A faulty device's event is dropped whole. True
  // when the event was taken as motion.
  bool Add(const PointerDevices::RawMotion& raw);

  // The whole units moved since the last Take, towards zero; the rest stays carried.
  void Take(long long& dx, long long& dy);

  // The pointer was placed, or the mouse taken or given back: nothing is carried on.
  void Reset();

 private:
  double sum_[2] = {0.0, 0.0};
};

// An output of a Wayland compositor: its current mode in real pixels, as the panel counts them
// (a panel turned a quarter, as many handhelds' portrait panels are, reports its mode unturned),
// whether it is shown turned a quarter, and its size in logical pixels as shown (turned).
struct OutputSize {
  int pixelWidth = 0;
  int pixelHeight = 0;
  int logicalWidth = 0;
  int logicalHeight = 0;
  bool turned = false;
};

// Real pixels per logical pixel of the output, as shown; 0 where its sizes are not known.
double OutputScale(const OutputSize& output);

// A Wayland compositor reports the pointer's place in the units of the window's surface (its
// logical pixels). SDL counts the window in those units too wherever it keeps the window's
// pixels apart (SDL 2 with high-DPI windows, SDL 3 without scaling to the display): 1 then.
// Where the window's size in pixels is its size (SDL 3 scaling to the display counts windows and
// displays in real pixels; or a scale of 1) a unit is a real pixel, and the surface's scale is
// the scale of the output SDL puts the window on: the output whose real size, as shown, is the
// size of SDL's display of the window (`displayWidth` x `displayHeight`), when all such outputs
// have the same scale. 1 where none has it, or the ratio makes no sense. Neither the window's
// size nor whether it fills its output counts.
double WindowUnitsPerSurfaceUnit(int width, int height, int pixelWidth, int pixelHeight,
                                 int displayWidth, int displayHeight,
                                 const std::vector<OutputSize>& outputs);

}  // namespace core

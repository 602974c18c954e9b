// A pointing device pulled out while it moves, for the end-to-end tests: round after round, a
// new master pointer is added to the X server, its XTEST pointer moves, and the master is removed
// at once, so that the device's last raw motion and its removal reach every client together.
// Usage: unplug_while_moving ROUNDS (about a frame apart). Exits 0 when every round was
// carried out.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char kName[] = "lumora-unplugged";

// The id of the master pointer named "<kName> pointer", or 0.
static int FindMaster(Display* display) {
  char wanted[64];
  snprintf(wanted, sizeof wanted, "%s pointer", kName);
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllMasterDevices, &count);
  int id = 0;
  for (int i = 0; i < count; ++i)
    if (devices[i].use == XIMasterPointer && strcmp(devices[i].name, wanted) == 0)
      id = devices[i].deviceid;
  XIFreeDeviceInfo(devices);
  return id;
}

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 20;
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "unplug_while_moving: no X server\n");
    return 2;
  }
  int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(display, &major, &minor) != Success) {
    fprintf(stderr, "unplug_while_moving: no XInput 2\n");
    return 2;
  }
  for (int round = 0; round < rounds; ++round) {
    XIAddMasterInfo add = {XIAddMaster, (char*)kName, True, True};
    XIChangeHierarchy(display, (XIAnyHierarchyChangeInfo*)&add, 1);
    XSync(display, False);
    const int master = FindMaster(display);
    if (master == 0) {
      fprintf(stderr, "unplug_while_moving: the new master pointer is not there\n");
      return 1;
    }
    // XTEST moves this client's pointer: the new master's, through its XTEST device.
    XISetClientPointer(display, None, master);
    for (int move = 0; move < 5; ++move) XTestFakeRelativeMotionEvent(display, 3, 2, 0);
    XIRemoveMasterInfo remove = {XIRemoveMaster, master, XIFloating, 0, 0};
    XIChangeHierarchy(display, (XIAnyHierarchyChangeInfo*)&remove, 1);
    XSync(display, False);
    // About a frame apart: each round can meet a check of its own in the game.
    usleep(15000);
  }
  XCloseDisplay(display);
  return 0;
}

// The process's start on Linux: the launcher (packaging/lumora-veydrin.in) has made the
// player's folder the working folder, and a game run from the source tree runs where started.
#include "platform/process.h"

bool PrepareProcess() { return true; }

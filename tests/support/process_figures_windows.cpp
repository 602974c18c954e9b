// The process's figures from the process-status and handle-count calls.
#include "tests/support/process_figures.h"

#include <windows.h>
#include <psapi.h>

namespace testsupport {

long ResidentKb() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<long>(counters.WorkingSetSize / 1024);
}

int OpenDescriptors() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return 0;
  return static_cast<int>(count);
}

}  // namespace testsupport

// The process's figures from /proc.
#include "tests/support/process_figures.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace testsupport {

long ResidentKb() {
  // The second statm field is the resident size in pages; with 4096-byte pages each one adds 4 kB.
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int OpenDescriptors() {
  int count = 0;
  // The iterator's own descriptor on this folder is counted too.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace testsupport

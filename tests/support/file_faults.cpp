// The faults tests inject into the file layer's calls, kept until the call they name uses them.
#include "tests/support/file_faults.h"

#include <array>
#include <cstddef>

namespace {

struct PendingFault {
  int count = 0;
  int error = 0;
};
std::array<PendingFault, 6> pendingFaults;

}  // namespace

void InjectFileFault(FileFault fault, int count, int error) {
  pendingFaults[static_cast<size_t>(fault)] = PendingFault{count, error};
}

void ClearFileFaults() { pendingFaults.fill(PendingFault{}); }

bool TakeFileFault(FileFault fault, int& error) {
  PendingFault& pending = pendingFaults[static_cast<size_t>(fault)];
  if (pending.count <= 0) return false;
  --pending.count;
  error = pending.error;
  return true;
}

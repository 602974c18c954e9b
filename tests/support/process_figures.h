// What the test process holds of the system: its resident memory and its open descriptors
// (Linux) or handles (Windows), for tests that check that nothing grows.
#pragma once

namespace testsupport {

// Resident memory of the process in kB.
long ResidentKb();

// Open file descriptors (Linux) or kernel handles (Windows) of the process.
int OpenDescriptors();

}  // namespace testsupport

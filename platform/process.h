// Process: the end of the program.
#pragma once

// Ends the process with the exit code. The real program exits at once; the test backend
// throws ProgramEnded so that a test can observe the exit.
[[noreturn]] void EndProcess(int code);

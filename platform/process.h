// Process: its start and the end of the program.
#pragma once

// Readies the process before the game starts. Where the program was installed for every user
// of the machine (Windows), the working folder becomes the player's own folder, made when
// missing, and the files the game ships are read from the install folder where the player's
// folder has none (SetShippedFilesFolder). Elsewhere nothing changes: the working folder is
// the one the program was started in (on Linux the launcher has prepared it). False, after
// the reason was shown, when the player's folder cannot be made or used.
bool PrepareProcess();

// Ends the process with the exit code. The real program exits at once; the test backend
// throws ProgramEnded so that a test can observe the exit.
[[noreturn]] void EndProcess(int code);

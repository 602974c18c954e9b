/* Holds a file open as a virus scanner or a backup tool may: hold_file PATH opens it with no
   sharing at all (nobody else may read, write, rename or delete it), prints "held" and keeps
   it until the program is ended. Exit code 1 when the file cannot be opened. */
#include <windows.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  printf("held\n");
  fflush(stdout);
  for (;;) Sleep(1000);
}

// Program entry: the command line is ignored.
#include "platform/process.h"
#include "shell/startup.h"

int main() {
  if (!PrepareProcess()) return 1;
  RunGame();
}

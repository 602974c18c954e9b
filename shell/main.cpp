// Program entry: the command line is ignored.
#include "shell/startup.h"

int main() { RunGame(); }

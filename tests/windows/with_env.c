/* Runs a Windows program with variables set in its environment: with_env NAME=VALUE... --
   PROGRAM [ARGUMENTS...], and returns its exit code (125 for a bad command line, 126 for a
   program that cannot be started). Wine sets APPDATA and the other profile variables of a
   process itself, whatever the Linux environment says, so the tests set them from inside. */
#include <windows.h>
#include <stdlib.h>
#include <wchar.h>

/* Appends one argument, quoted as CommandLineToArgvW reads it back. */
static void AppendArgument(wchar_t* line, const wchar_t* argument) {
  wchar_t* out = line + wcslen(line);
  if (out != line) *out++ = L' ';
  *out++ = L'"';
  for (const wchar_t* c = argument;; ++c) {
    size_t backslashes = 0;
    while (*c == L'\\') {
      ++backslashes;
      ++c;
    }
    /* Backslashes are doubled only before a quote, the argument's own or the closing one. */
    const size_t copies = *c == L'"' || *c == L'\0' ? backslashes * 2 : backslashes;
    for (size_t k = 0; k < copies; ++k) *out++ = L'\\';
    if (*c == L'\0') break;
    if (*c == L'"') *out++ = L'\\';
    *out++ = *c;
  }
  *out++ = L'"';
  *out = L'\0';
}

int wmain(int argc, wchar_t** argv) {
  int i = 1;
  for (; i < argc && wcscmp(argv[i], L"--") != 0; ++i) {
    wchar_t* equals = wcschr(argv[i], L'=');
    if (equals == NULL) return 125;
    *equals = L'\0';
    if (!SetEnvironmentVariableW(argv[i], equals + 1)) return 125;
  }
  if (i + 1 >= argc) return 125;
  size_t room = 1;
  for (int k = i + 1; k < argc; ++k) room += 2 * wcslen(argv[k]) + 4;
  wchar_t* line = calloc(room, sizeof *line);
  if (line == NULL) return 125;
  for (int k = i + 1; k < argc; ++k) AppendArgument(line, argv[k]);
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return 126;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  return (int)code;
}

// Test helper: opens a file with no sharing, as another program might, and
// holds it until its standard input closes or a line arrives.
//   hold_file.exe PATH        prints "held" once the file is open
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hold_file PATH\n");
    return 2;
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open %s: %lu\n", argv[1], GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char line[16];
  (void)std::fgets(line, sizeof line, stdin);
  CloseHandle(file);
  return 0;
}

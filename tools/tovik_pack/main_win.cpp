// tovik-pack on Windows, a console program: the arguments are taken from the
// wide command line as UTF-8, so texts in any script reach the pack; output
// is UTF-8 bytes, unchanged (binary mode), and the console shows it as UTF-8.
// Given a file dropped on it in Explorer, it runs in a console of its own,
// which closes when it ends: it waits for Enter so that its report can be read.
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/tovik_pack/tool_commands.h"
#include "tools/tovik_pack/tool_options.h"

namespace {

std::string Utf8(const wchar_t* wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string out(static_cast<std::size_t>(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(Utf8(wide[i]));
  if (wide) LocalFree(wide);

  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  ToolContext context{RealFileSystem(ReadKinds::filesAndPipes), RealFileRewriter(), std::cout, std::cerr};
  const int code = RunTovikPack(args, context);
  DWORD processes[2];
  if (IsDroppedFile(args) && GetConsoleProcessList(processes, 2) == 1) {
    std::cout << "Press Enter to close this window.\n";
    std::cout.flush();
    std::string line;
    std::getline(std::cin, line);
  }
  return code;
}

// tovik-pack on Windows, a console program: the arguments are taken from the
// wide command line as UTF-8, so texts in any script reach the pack; output
// goes out a line at a time (console_output_win.h). Started from Explorer
// (a double-click, or a file dropped on it or on its shortcut), it runs in a
// console of its own, which closes when it ends: it then waits for Enter so
// that what it wrote can be read, and a double-click says what it is for.
#include <windows.h>
#include <shellapi.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/tovik_pack/console_output_win.h"
#include "pack/pack_progress.h"
#include "tools/tovik_pack/tool_commands.h"
#include "tools/tovik_pack/tool_options.h"
#include "tools/tovik_pack/welcome.h"

namespace {

std::string Utf8(const wchar_t* wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string out(static_cast<std::size_t>(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), length, nullptr, nullptr);
  return out;
}

// README.txt beside the program, in UTF-8.
std::string ReadmeBesideProgram() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length < path.size() ? length : 0);
  std::size_t folder = path.find_last_of(L"\\/");
  if (folder == std::wstring::npos) return {};
  path.resize(folder + 1);
  path += L"README.txt";
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string() : Utf8(path.c_str());
}

void WaitForEnter() {
  std::cout << "Press Enter to close this window.\n";
  std::cout.flush();
  std::string line;
  std::getline(std::cin, line);
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(Utf8(wide[i]));
  if (wide) LocalFree(wide);

  ConsoleStreams streams;
  const bool ownConsole = OwnsItsConsole();
  if (args.empty() && ownConsole) {
    std::cout << DoubleClickText(ReadmeBesideProgram());
    WaitForEnter();
    return kExitDone;
  }
  ToolContext context{RealFileSystem(ReadKinds::filesAndPipes), RealFileRewriter(), std::cout, std::cerr,
                      UserProgressFolder()};
  const int code = RunTovikPack(args, context);
  if (IsDroppedFile(args) && ownConsole) WaitForEnter();
  return code;
}

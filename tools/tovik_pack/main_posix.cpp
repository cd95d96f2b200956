// tovik-pack on Linux: arguments and file names are UTF-8 already. Inputs
// may be pipes as well as files.
#include <iostream>
#include <string>
#include <vector>

#include "pack/pack_progress.h"
#include "tools/tovik_pack/tool_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ToolContext context{RealFileSystem(ReadKinds::filesAndPipes), RealFileRewriter(), std::cout, std::cerr,
                      UserProgressFolder()};
  return RunTovikPack(args, context);
}

// tovik-pack create on what a hostile stranger sends (the pictures of
// tests/support/hostile_pictures.py): the CPU each hostile picture takes
// before it is refused, against the 2 seconds a picture may take; and the
// memory create takes above the program's own, with 2 cores (taskset) and
// with all, against 512 MB and against the input's size, for a deck of four
// PNGs whose text chunks claim 2 GB each, for malformed bitmaps, and for 15
// legal 8000 x 8000 PNGs (decoded as they are scaled, so that none holds
// its 256 MB of pixels). The same pictures through
// tovik-pack.exe under Wine: bench/tovik_pack_hostile_wine.py. Prints each figure with its bound;
// exits 1 when one is over it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/spawned_run.h"


namespace {

constexpr double kMostSeconds = 2.0;     // CPU a hostile picture may take before it is refused
constexpr double kMostMegabytes = 512;   // memory above the program's own, whatever the input
constexpr double kMemoryBound = 3.0;     // memory above the program's own / the input's size

using Run = SpawnedRun;

bool Check(const std::string& what, double value, double bound) {
  const bool good = value <= bound;
  std::printf("  %-66s %7.3f (bound %.3f)%s\n", what.c_str(), value, bound, good ? "" : "  OVER");
  return good;
}

double MegabytesAbove(const Run& run, const Run& own) { return (run.maxRssKb - own.maxRssKb) * 1024 / 1e6; }

std::uint64_t SizeOf(const std::filesystem::path& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

}  // namespace

int main() {
  std::random_device seed;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tovik-pack-hostile-bench-" + std::to_string(seed()));
  std::filesystem::create_directories(dir);
  const std::string tool = TOVIK_PACK_PROGRAM;
  const std::string source = TOVIK_SOURCE_DIR;
  bool good = true;

  // The inputs, each in a folder of its own with its word list (or deck).
  const std::string script =
      "import os, sys\n"
      "sys.path[:0] = [sys.argv[1] + '/tests/support', sys.argv[1] + '/tests/e2e']\n"
      "import hostile_pictures as h\n"
      "from anki_packages import Note, apkg\n"
      "out = sys.argv[2]\n"
      "def folder(name, files, rows):\n"
      "    os.makedirs(out + '/' + name)\n"
      "    for n, data in files.items():\n"
      "        open(out + '/' + name + '/' + n, 'wb').write(data)\n"
      "    open(out + '/' + name + '/words.txt', 'w').write(''.join('w%d\\tx\\t%s\\n' % (k, r) for k, r in enumerate(rows)))\n"
      "for name, data, _ in h.HOSTILE:\n"
      "    folder('one-' + name, {name: data}, [name])\n"
      "folder('bitmaps', {n: d for n, d, _ in h.HOSTILE_BITMAPS}, [n for n, _, _ in h.HOSTILE_BITMAPS])\n"
      "os.makedirs(out + '/large')\n"
      "h.write_large_png_list(out + '/large')\n"
      "for name, picture in (('texts', h.text_bomb_png), ('harmless', lambda kind: h.red_png())):\n"
      "    os.makedirs(out + '/' + name)\n"
      "    media = {'p%d.png' % k: picture(kind) for k, kind in enumerate((b'tEXt', b'zTXt', b'iTXt', b'tEXt'))}\n"
      "    apkg(out + '/' + name + '/deck.apkg', [Note('basic', ['w%d' % k, 'x <img src=\"p%d.png\">' % k]) for k in range(4)],\n"
      "         'anki21', media)\n";
  {
    std::ofstream(dir / "make.py") << script;
  }
  if (Spawn({"python3", (dir / "make.py").string(), source, dir.string()}).status != 0) {
    std::fprintf(stderr, "the input maker failed\n");
    return 2;
  }
  const Run own = Spawn({tool, "--help"});
  const auto create = [&](const std::string& name, const std::string& input, const char* cores) {
    std::vector<std::string> argv = {tool, "create", (dir / name / input).string(), "-o", (dir / name / "out.pac").string()};
    if (cores) argv.insert(argv.begin(), {"taskset", "-c", cores});
    return Spawn(argv);
  };

  std::printf("each hostile picture alone in a list, CPU of create above the program's own %.2f s:\n",
              own.cpuSeconds);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("one-")) continue;
    const Run run = create(name, "words.txt", nullptr);
    good &= run.status == 0;
    good &= Check(name.substr(4) + ": CPU seconds", run.cpuSeconds - own.cpuSeconds, kMostSeconds);
  }

  const std::string allCores = "0-" + std::to_string(std::max(1u, std::thread::hardware_concurrency()) - 1);
  struct Input {
    const char* name;
    const char* file;
    const char* what;
  } inputs[] = {
      {"texts", "deck.apkg", "a deck of four PNGs whose text chunks claim 2 GB"},
      {"bitmaps", "words.txt", "the malformed bitmaps beside the pack"},
      {"large", "words.txt", "15 legal 8000 x 8000 PNGs"},
  };
  for (const Input& input : inputs) {
    const double size = static_cast<double>(SizeOf(dir / input.name));
    std::printf("%s, %.0f kB:\n", input.what, size / 1e3);
    for (const char* cores : {"0,1", allCores.c_str()}) {
      const Run run = create(input.name, input.file, cores);
      const double above = MegabytesAbove(run, own);
      const std::string on = std::string(" (cores ") + cores + ")";
      good &= run.status == 0;
      good &= Check("memory above the program's own, MB" + on, above, kMostMegabytes);
      if (std::string(input.name) == "large") {  // legal pictures: the whole run against the input
        good &= Check("memory above the program's own / the input's size" + on, above * 1e6 / size, kMemoryBound);
        continue;
      }
      // What the hostile pictures cost beyond the same input without them,
      // against 3 times the input's size, or 1 MB where that is finer than
      // the grain of a peak resident size (the pages a run happens to touch).
      const double harmless =
          std::string(input.name) == "texts" ? MegabytesAbove(create("harmless", input.file, cores), own) : 0;
      good &= Check("memory above a harmless input's, MB" + on, above - harmless,
                    std::max(kMemoryBound * size / 1e6, 1.0));
      std::filesystem::remove(dir / input.name / "out.pac");
    }
  }
  std::filesystem::remove_all(dir);
  return good ? 0 : 1;
}

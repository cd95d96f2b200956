// tovik-pack on a flash-card package of 20 000 notes, in two generations
// (collection.anki21 deflated in the zip, collection.anki21b in zstd), and
// on the same notes as a learner's own collection.anki2 (made again as a
// session refreshes it), made
// by the tests' own maker (tests/e2e/anki_packages.py): create as a whole
// process against the sqlite3 shell reading the same notes and cards from
// the collection; and the memory create takes against the package's size:
// for the text-only packages above what a package of one note takes, for
// the package as shared decks come (a picture on one note in twenty) above
// the program's own. Then the memory a word list takes, whatever
// its shape (60 MB of commas, of one-cell rows, of quoted cells, of
// Windows-1252 text), against the list's size (read whole, and as UTF-8
// where it is not). Prints each figure with its bound; exits 1 when one is
// over it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/spawned_run.h"


namespace {

constexpr double kTimeBound = 3.0;    // create / the sqlite3 shell
constexpr double kMemoryBound = 3.0;  // memory above the program's own / the input's size
constexpr int kNotes = 20000;
// Each whole-process side of a ratio runs kRuns times, alternating with the
// other side, and the medians are compared: both sides then meet the same
// machine, and two runs of the benchmark agree within a tenth of the bound.
constexpr int kRuns = 15;

using Run = SpawnedRun;

Run Median(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

// The two commands run one after the other kRuns times; each one's median run.
std::pair<Run, Run> Alternating(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  std::vector<Run> a, b;
  for (int k = 0; k < kRuns; ++k) {
    a.push_back(Spawn(first));
    b.push_back(Spawn(second));
  }
  return {Median(a), Median(b)};
}

bool Check(const char* what, double value, double bound) {
  const bool good = value <= bound;
  std::printf("  %-58s %6.2f (bound %.1f)%s\n", what, value, bound, good ? "" : "  OVER");
  return good;
}

}  // namespace

int main() {
  std::random_device seed;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tovik-pack-package-bench-" + std::to_string(seed()));
  std::filesystem::create_directories(dir);
  const std::string tool = TOVIK_PACK_PROGRAM;
  const std::string maker = std::string(TOVIK_SOURCE_DIR) + "/tests/e2e";
  bool good = true;

  // The deck: words with markup, sentences, a tenth of them cloze notes, in
  // three decks; its collection database beside each package.
  const std::string script =
      "import sys; sys.path.insert(0, sys.argv[1])\n"
      "from anki_packages import Note, apkg, collection\n"
      "notes = []\n"
      "for k in range(" + std::to_string(kNotes) + "):\n"
      "    deck = ('French', 'French::Verbs', 'Geography')[k % 3]\n"
      "    if k % 10 == 0:\n"
      "        notes.append(Note('cloze', ['La ville {{c1::numéro %d}} est en {{c2::France::pays}}.' % k, 'note %d' % k], deck))\n"
      "    else:\n"
      "        notes.append(Note('basic', ['<b>le mot %d</b> (m.)' % k, 'the word %d<br><i>an example sentence that goes with it</i>' % k], deck, ['week%d' % (k % 7)]))\n"
      "for generation in ('anki21', 'anki21b'):\n"
      "    apkg(sys.argv[2] + '/' + generation + '.apkg', notes, generation)\n"
      "    apkg(sys.argv[2] + '/one-' + generation + '.apkg', notes[1:2], generation)\n"
      "# A learner's own collection in a profile folder, in the newest schema.\n"
      "import os\n"
      "os.makedirs(sys.argv[2] + '/profile')\n"
      "collection(sys.argv[2] + '/profile/collection.anki2', notes, 18)\n"
      "# As shared decks come: a picture on one note in twenty.\n"
      "import subprocess\n"
      "jpeg = subprocess.run(['convert', '-size', '400x300', 'plasma:', '-quality', '85', 'jpg:-'], capture_output=True, check=True).stdout\n"
      "media = {}\n"
      "for k in range(0, len(notes), 20):\n"
      "    name = 'picture%d.jpg' % k\n"
      "    notes[k].fields[-1] += '<img src=\"%s\">' % name\n"
      "    media[name] = jpeg\n"
      "apkg(sys.argv[2] + '/pictures.apkg', notes, 'anki21b', media)\n"
      "collection(sys.argv[2] + '/collection.db', notes, 11)\n";
  {
    std::ofstream(dir / "make.py") << script;
  }
  if (Spawn({"python3", (dir / "make.py").string(), maker, dir.string()}).status != 0) {
    std::fprintf(stderr, "the package maker failed\n");
    return 2;
  }
  const Run own = Median({Spawn({tool, "--help"}), Spawn({tool, "--help"}), Spawn({tool, "--help"})});
  const std::vector<std::string> shellCommand = {"sqlite3", (dir / "collection.db").string(),
                                                 "SELECT n.flds, n.tags, c.ord, c.did, c.queue FROM notes AS n JOIN "
                                                 "cards AS c ON c.nid = n.id ORDER BY n.id, c.ord"};
  // The text-only packages: the time against the shell's; their memory
  // against the package's size (the pack, larger than its package, goes to
  // disk as its pairs are made). Above the program's own with what any
  // package costs (a package of one note: SQLite's code, zstd's, the
  // collection's fixed costs; 2 MB, four times the smaller package), and,
  // shown, above the program's own alone.
  for (const char* generation : {"anki21", "anki21b"}) {
    const std::string package = (dir / (std::string(generation) + ".apkg")).string();
    const double size = static_cast<double>(std::filesystem::file_size(package));
    const std::vector<std::string> createOne = {tool, "create", (dir / ("one-" + std::string(generation) + ".apkg")).string(),
                                                "-o", (dir / "one.pac").string()};
    const Run one = Median({Spawn(createOne), Spawn(createOne), Spawn(createOne)});
    const auto [create, shell] = Alternating({tool, "create", package, "-o", (dir / "out.pac").string()}, shellCommand);
    std::printf("the sqlite3 shell reading the collection's notes and cards: %.1f ms (median of %d runs, alternating "
                "with create)\n", shell.seconds * 1000, kRuns);
    if (create.status != 0) {
      std::fprintf(stderr, "create of %s failed\n", package.c_str());
      return 2;
    }
    const double pack = static_cast<double>(std::filesystem::file_size(dir / "out.pac"));
    const double memory = static_cast<double>(create.maxRssKb - own.maxRssKb) * 1024;
    const double aboveOne = static_cast<double>(create.maxRssKb - std::min(create.maxRssKb, one.maxRssKb)) * 1024;
    std::printf("%s.apkg, %d notes, %.0f kB, its pack %.0f kB: create %.1f ms, %.1f MB above the program's own "
                "%.1f MB (%.1f x the package), %.1f MB above a package of one note's %.1f MB\n",
                generation, kNotes, size / 1e3, pack / 1e3, create.seconds * 1000, memory / 1e6, own.maxRssKb * 1024 / 1e6,
                memory / size, aboveOne / 1e6, one.maxRssKb * 1024 / 1e6);
    good &= Check("create / the sqlite3 shell", create.seconds / shell.seconds, kTimeBound);
    good &= Check("memory above a package of one note's / the package's size", aboveOne / size, kMemoryBound);
  }
  {
    // A pack made again from a learner's collection, as a session refreshes
    // it: the private copy through SQLite's backup API, the cards with their
    // scheduling facts, the pack and its schedule file.
    const std::string collection = (dir / "profile" / "collection.anki2").string();
    const auto [refresh, shell] =
        Alternating({tool, "create", collection, "-o", (dir / "collection.pac").string()}, shellCommand);
    if (refresh.status != 0) {
      std::fprintf(stderr, "create of %s failed\n", collection.c_str());
      return 2;
    }
    std::printf("collection.anki2, %d notes: its pack made again in %.1f ms\n", kNotes, refresh.seconds * 1000);
    good &= Check("a collection's pack made again / the sqlite3 shell", refresh.seconds / shell.seconds, kTimeBound);
  }
  {
    const std::string package = (dir / "pictures.apkg").string();
    const double size = static_cast<double>(std::filesystem::file_size(package));
    std::filesystem::create_directories(dir / "pictures");
    const Run made = Spawn({tool, "create", package, "-o", (dir / "pictures" / "out.pac").string()});
    const double memory = static_cast<double>(made.maxRssKb - own.maxRssKb) * 1024;
    std::printf("pictures.apkg, %d notes and %d pictures, %.1f MB: create %.0f ms, %.1f MB above the program's own\n",
                kNotes, kNotes / 20, size / 1e6, made.seconds * 1000, memory / 1e6);
    good &= made.status == 0;
    good &= Check("memory above the program's own / the package's size", memory / size, kMemoryBound);
  }

  // Word lists of 60 MB in the shapes that cost most per byte.
  struct Shape {
    const char* name;
    std::string unit;
  };
  const Shape shapes[] = {{"commas", ","}, {"rows of one comma", ",\n"}, {"one-letter cells", "x,"},
                          {"quoted cells", "\"x\","}, {"Windows-1252 cells (twice as long in UTF-8)", "\xE9,"}};
  constexpr std::size_t kListBytes = 60'000'000;
  for (const Shape& shape : shapes) {
    const std::filesystem::path list = dir / "list.csv";
    {
      std::ofstream out(list, std::ios::binary);
      std::string block;
      for (std::size_t k = 0; k < 1'000'000 / shape.unit.size(); ++k) block += shape.unit;
      for (std::size_t written = 0; written < kListBytes; written += block.size()) out << block;
    }
    const double size = static_cast<double>(std::filesystem::file_size(list));
    const Run create = Spawn({tool, "create", list.string(), "-o", (dir / "list.pac").string()});
    const double memory = static_cast<double>(create.maxRssKb - own.maxRssKb) * 1024;
    std::printf("60 MB of %s: create %.0f ms, %.1f MB above the program's own (%.1f MB in all)\n", shape.name,
                create.seconds * 1000, memory / 1e6, create.maxRssKb * 1024 / 1e6);
    good &= Check("memory above the program's own / the list's size", memory / size, kMemoryBound);
    good &= Check("memory in all, MB", create.maxRssKb * 1024 / 1e6, 200);
  }
  // Lists of the most pairs a pack holds, each cell long: the pack is about
  // as large as the list (larger when its text is UTF-16), so what the list,
  // the pack's records and its bytes take at once shows here.
  struct LongCells {
    const char* name;
    const char* separator;
    std::string_view word;  // repeated to fill each cell
    std::size_t pairBytes;
  };
  const LongCells longShapes[] = {{"41 MB of long quoted cells", "\",\"", "river ", 1250},
                                  {"56 MB of long quoted cells", "\",\"", "mountain ", 1700},
                                  {"50 MB of long Cyrillic cells (UTF-16 in the pack)", "\t",
                                   "\xD1\x80\xD0\xB5\xD0\xBA\xD0\xB0 ", 1500}};
  for (const LongCells& shape : longShapes) {
    const std::filesystem::path list = dir / "long.csv";
    {
      std::ofstream out(list, std::ios::binary);
      std::string cell;
      for (std::size_t k = 0; k < shape.pairBytes / 2 / shape.word.size(); ++k) cell.append(shape.word);
      const bool quoted = shape.separator[0] == '"';
      for (int k = 0; k < 32767; ++k)
        out << (quoted ? "\"" : "") << k << cell << shape.separator << cell << k << (quoted ? "\"\n" : "\n");
    }
    const double size = static_cast<double>(std::filesystem::file_size(list));
    std::filesystem::remove(dir / "long.pac");
    const Run create = Spawn({tool, "create", list.string(), "-o", (dir / "long.pac").string()});
    const double memory = static_cast<double>(create.maxRssKb - own.maxRssKb) * 1024;
    std::printf("%s, 32 767 pairs, %.1f MB, its pack %.1f MB: create %.0f ms, %.1f MB above the program's own\n",
                shape.name, size / 1e6, static_cast<double>(std::filesystem::file_size(dir / "long.pac")) / 1e6,
                create.seconds * 1000, memory / 1e6);
    good &= create.status == 0;
    good &= Check("memory above the program's own / the list's size", memory / size, kMemoryBound);
    good &= Check("memory above the program's own, MB", memory / 1e6, 200);
  }
  std::filesystem::remove_all(dir);
  return good ? 0 : 1;
}

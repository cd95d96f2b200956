// tovik-pack on the largest pack: create of 32767 pairs and dump of them,
// each against the file work it cannot avoid (reading its input file and
// writing its output file's bytes the same safe way), and `info` of them as
// a whole process against `cat` of the pack. Prints each ratio and its bound;
// exits 1 when a ratio is over its bound. Converting a picture is outside
// those figures: its time per picture is printed apart.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "bench/alternating_ratio.h"
#include "bench/median_run_reporter.h"
#include "tests/support/picture_files.h"
#include "material/pack_build.h"
#include "tools/tovik_pack/pack_dump.h"
#include "material/picture.h"
#include "tools/tovik_pack/tool_commands.h"
#include "material/material_files.h"
#include "material/word_list.h"

namespace {

constexpr double kBound = 5.0;
constexpr double kProcessBound = 10.0;  // info as a whole process / cat of the pack

struct Files {
  std::filesystem::path dir;
  std::string words, pack, text, scratch;
  std::string plainPack;  // the largest pack without images, as a session's benchmark makes it
  Bytes wordBytes, packBytes, textBytes;
};

Files& TheFiles() {
  static Files files = [] {
    Files f;
    std::random_device seed;
    f.dir = std::filesystem::temp_directory_path() / ("tovik-pack-bench-" + std::to_string(seed()));
    std::filesystem::create_directories(f.dir);
    f.words = (f.dir / "words.txt").string();
    f.pack = (f.dir / "words.pac").string();
    f.text = (f.dir / "dump.txt").string();
    f.scratch = (f.dir / "scratch").string();
    f.plainPack = (f.dir / "plain.pac").string();
    // A word list like a learner's: Latin words, some accented, a share in
    // Greek (wide text), some with images, a few quoted with line breaks.
    std::mt19937 random(7);
    const char* latin[] = {"maison", "arbre", "fenêtre", "clé", "pomme", "soleil", "crème brûlée", "garçon"};
    const char* greek[] = {"το σπίτι", "το δέντρο", "η θάλασσα", "καλημέρα"};
    std::string list = "#title:Benchmark\n#label1:English\n#label2:Français\n";
    for (std::size_t i = 0; i < kMaxPairs; ++i) {
      std::string a = "word number " + std::to_string(i);
      std::string b = (random() % 8 == 0) ? greek[random() % 4] : latin[random() % 8];
      if (random() % 50 == 0) b = "\"" + b + "\nsecond line\"";
      list += a + "\t" + b + (random() % 10 == 0 ? "\timage" + std::to_string(i % 40) : "") + "\n";
    }
    f.wordBytes.assign(list.begin(), list.end());
    RealFileSystem().CreateAndWrite(f.words, f.wordBytes);
    WordList parsed;
    InputProblem problem;
    ParseWordList(list, parsed, problem);
    CPackDoc doc;
    BuildPack(parsed, {}, doc);
    f.packBytes = doc.Write();
    RealFileSystem().CreateAndWrite(f.pack, f.packBytes);
    std::vector<std::string> notes;
    std::string text = DumpPack(doc, notes);
    // Strings of 30 to 60 bytes and no images.
    WordList plain;
    for (std::size_t i = 0; i < kMaxPairs; ++i) {
      const std::size_t n = 30 + i % 31;
      std::string a = "word " + std::to_string(i) + " ", b = "mot " + std::to_string(i) + " ";
      a.resize(n, 'a');
      b.resize(n, 'b');
      plain.rows.push_back({static_cast<int>(i) + 1, a, b, ""});
    }
    CPackDoc plainDoc;
    BuildPack(plain, {}, plainDoc);
    RealFileSystem().CreateAndWrite(f.plainPack, plainDoc.Write());
    f.textBytes.assign(text.begin(), text.end());
    return f;
  }();
  return files;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "tovik_pack_bench: %s\n", what);
  std::exit(2);
}

int Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  ToolContext context{RealFileSystem(), RealFileRewriter(), out, err};
  return RunTovikPack(args, context);
}

// The sides of the ratios, one run each.
void Create() {
  Files& f = TheFiles();
  if (Tool({"create", f.words, "-o", f.scratch}) != 0) Fail("create failed");
}

void ReadWordsWritePack() {
  Files& f = TheFiles();
  Bytes in;
  RealFileSystem().ReadAll(f.words, in);
  benchmark::DoNotOptimize(in.data());
  WriteWholeFile(f.scratch, f.packBytes);
}

void Dump() {
  Files& f = TheFiles();
  if (Tool({"dump", f.pack, "-o", f.scratch}) != 0) Fail("dump failed");
}

void ReadPackWriteText() {
  Files& f = TheFiles();
  Bytes in;
  RealFileSystem().ReadAll(f.pack, in);
  benchmark::DoNotOptimize(in.data());
  WriteWholeFile(f.scratch, f.textBytes);
}

// A program run to its end with its output thrown away, as a shell runs
// `program args > /dev/null`; false when it could not start or failed.
bool RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// info exits 0 on both packs: the learner's names missing images, which is
// a warning only.
void InfoProcess() {
  if (!RunProcess({TOVIK_PACK_PROGRAM, "info", TheFiles().plainPack})) Fail("tovik-pack info failed");
}

void CatProcess() {
  if (!RunProcess({"cat", TheFiles().plainPack})) Fail("cat failed");
}

// For reading the figures: the learner's pack, where one pair in ten names
// an image that info looks for in the pack's folder.
void BM_InfoProcessWithImages(benchmark::State& state) {
  Files& f = TheFiles();
  for (auto _ : state)
    if (!RunProcess({TOVIK_PACK_PROGRAM, "info", f.pack})) state.SkipWithError("tovik-pack info failed");
}

// The work between the file operations alone, for reading the figures.
void BM_CreateInMemory(benchmark::State& state) {
  Files& f = TheFiles();
  std::string_view text(reinterpret_cast<const char*>(f.wordBytes.data()), f.wordBytes.size());
  for (auto _ : state) {
    CPackDoc doc;
    PackBuilder builder(doc, kMaxPairs);
    PackSettings settings;
    InputProblem problem;
    ParseWordList(text, settings, [&](const WordRowView& row) { builder.Add(row); }, problem);
    builder.Finish(settings, {});
    benchmark::DoNotOptimize(doc.Write());
  }
}

void BM_DumpInMemory(benchmark::State& state) {
  Files& f = TheFiles();
  for (auto _ : state) {
    CPackDoc doc;
    doc.Read(f.packBytes);
    std::vector<std::string> notes;
    benchmark::DoNotOptimize(DumpPack(doc, notes));
  }
}

// A camera's photo (4000 x 3000 JPEG, a sky-like gradient with noise) to
// the default 320 x 240 bitmap: decoding, laying on black, scaling, writing.
void BM_ConvertPhoto(benchmark::State& state) {
  static const Bytes photo = picture_files::CameraPhoto();
  Files& f = TheFiles();
  for (auto _ : state) {
    Bytes bitmap;
    std::string problem;
    if (!ConvertPicture(photo, PictureBox{}, bitmap, problem)) state.SkipWithError(problem.c_str());
    WriteWholeFile(f.scratch, bitmap);
  }
  state.counters["photo_bytes"] = static_cast<double>(photo.size());
}

BENCHMARK(BM_InfoProcessWithImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPhoto)->Unit(benchmark::kMillisecond)->Repetitions(3);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianRunReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  int status = 0;
  auto ratio = [&](const char* what, void (*tool)(), void (*base)(), const char* against, double bound) {
    const AlternatingRatio r = MeasureAlternating(tool, base);
    std::printf("%s: %.2f x %s (%.2f ms / %.2f ms, medians of %d runs each, the sides alternating; bound <= %.0f)%s\n",
                what, r.ratio, against, r.measuredMs, r.baselineMs, r.pairs, bound,
                r.ratio <= bound ? "" : "  OVER THE BOUND");
    std::fflush(stdout);
    if (r.ratio > bound) status = 1;
  };
  const char* files = "reading its input and writing its output";
  ratio("create of 32767 pairs", Create, ReadWordsWritePack, files, kBound);
  ratio("dump of 32767 pairs", Dump, ReadPackWriteText, files, kBound);
  ratio("info of 32767 pairs without images, whole process", InfoProcess, CatProcess, "cat of the pack",
        kProcessBound);
  // The figure the conversion had with its earlier decoder (272 to 314 ms on
  // the machines of these runs); it may not get slower than 1.2 times that.
  constexpr double kEarlierPhotoMs = 314, kPhotoBound = 1.2;
  if (reporter.seconds.count("BM_ConvertPhoto")) {
    const double ms = reporter.seconds["BM_ConvertPhoto"];  // in the unit of the benchmark, ms
    const bool over = ms > kEarlierPhotoMs * kPhotoBound;
    std::printf("converting a picture (a 4000 x 3000 JPEG photo to a 320 x 240 bitmap beside the pack): %.0f ms per "
                "picture, %.2f x the earlier %.0f ms (median of 3 runs; bound <= %.1f)%s\n",
                ms, ms / kEarlierPhotoMs, kEarlierPhotoMs, kPhotoBound, over ? "  OVER THE BOUND" : "");
    if (over) status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(TheFiles().dir, ignored);
  return status;
}

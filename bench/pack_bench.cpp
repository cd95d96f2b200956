// Speed of the pack files: reading and checking a pack of 32767 pairs
// (strings of 20 to 60 bytes) against reading the same file into memory, and
// writing it against writing the same bytes. Each ratio is printed with its
// bound, both measured in this run; the program fails when one is exceeded.
// Measure a Release build.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/median_run_reporter.h"
#include "pack/pack_doc.h"
#include "pack/pack_session.h"

namespace {

constexpr int kPairs = 32767;
constexpr double kBound = 3.0;

class NoMessages final : public MessageSink {
 public:
  void Show(const std::string& text, MessageIcon) override { std::fprintf(stderr, "unexpected: %s\n", text.c_str()); }
};

std::filesystem::path g_folder;
std::string g_packPath;
std::string g_outPath;
Bytes g_packBytes;
CPackDoc g_doc;

void MakePack() {
  g_folder = std::filesystem::temp_directory_path() / ("tovik-pack-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(g_folder);
  g_packPath = (g_folder / "big.pac").string();
  g_outPath = (g_folder / "out.pac").string();
  std::mt19937 random(20260101);
  std::uniform_int_distribution<int> length(20, 60);
  std::uniform_int_distribution<int> letter('a', 'z');
  auto text = [&] {
    std::string s(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : s) c = static_cast<char>(letter(random));
    return PackText(s);
  };
  CPackDoc doc;
  PackHeader header;
  header.titleLine = text();
  header.label1 = text();
  header.label2 = text();
  header.imageDisplay = "true";
  header.imagePlacement = "inRunA";
  header.pairCount = kPairs;
  doc.m_headerMap.Set(1, header);
  for (int k = 1; k <= kPairs; ++k) doc.m_pairMap.Set(static_cast<std::int16_t>(k), PackPair{text(), text(), text()});
  g_packBytes = doc.Write();
  if (!RealFileSystem().CreateAndWrite(g_packPath, g_packBytes).ok()) std::abort();
  if (!g_doc.Read(g_packBytes)) std::abort();
}

// Plain write of bytes to a file, the same way for both sides of the ratio.
void WriteFile(const std::string& path, const Bytes& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
}

void BM_ReadFileIntoMemory(benchmark::State& state) {
  for (auto _ : state) {
    Bytes bytes;
    RealFileSystem().ReadAll(g_packPath, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_packBytes.size()));
}

void BM_ReadAndCheckPack(benchmark::State& state) {
  NoMessages messages;
  for (auto _ : state) {
    PackSession session;
    session.m_strPackPath = g_packPath;
    if (!session.LoadPack(RealFileSystem(), messages)) std::abort();
    benchmark::DoNotOptimize(session.m_pPackDoc.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_packBytes.size()));
}

void BM_WriteBytes(benchmark::State& state) {
  for (auto _ : state) WriteFile(g_outPath, g_packBytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_packBytes.size()));
}

void BM_WritePack(benchmark::State& state) {
  for (auto _ : state) WriteFile(g_outPath, g_doc.Write());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_packBytes.size()));
}

// Each side of a ratio: kRatioRuns interleaved runs, the median kept.
constexpr int kRuns = kRatioRuns;
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(kRuns);
BENCHMARK(BM_ReadAndCheckPack)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(kRuns);
BENCHMARK(BM_WriteBytes)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(kRuns);
BENCHMARK(BM_WritePack)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(kRuns);


}  // namespace

int main(int argc, char** argv) {
  InitializeInterleaved(&argc, argv);
  MakePack();
  MedianRunReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::filesystem::remove_all(g_folder);

  struct Ratio {
    const char* what;
    const char* measured;
    const char* baseline;
  };
  const Ratio ratios[] = {
      {"read and check / read into memory", "BM_ReadAndCheckPack", "BM_ReadFileIntoMemory"},
      {"write pack / write the same bytes", "BM_WritePack", "BM_WriteBytes"},
  };
  std::printf("\npack of %d pairs, %zu bytes; the median of %d interleaved runs each\n", kPairs, g_packBytes.size(), kRuns);
  bool within = true;
  for (const Ratio& r : ratios) {
    auto measured = reporter.seconds.find(r.measured);
    auto baseline = reporter.seconds.find(r.baseline);
    if (measured == reporter.seconds.end() || baseline == reporter.seconds.end()) continue;  // filtered out
    double ratio = measured->second / baseline->second;
    bool ok = ratio <= kBound;
    within = within && ok;
    std::printf("%-36s %5.2f  (bound %.1f) %s\n", r.what, ratio, kBound, ok ? "ok" : "OVER");
  }
#ifndef NDEBUG
  std::printf("note: a debug build; measure a Release build\n");
#endif
  return within ? 0 : 1;
}

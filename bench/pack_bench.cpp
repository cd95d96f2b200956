// Speed of the pack files: reading and checking a pack of 32767 pairs
// (strings of 20 to 60 bytes) against reading the same file into memory, and
// writing it against writing the same bytes. Each ratio is printed with its
// bound, both sides measured in this run; the program fails when one is exceeded.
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

#include "bench/alternating_ratio.h"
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

// The sides of the ratios, one run each.
void ReadFileIntoMemory() {
  Bytes bytes;
  RealFileSystem().ReadAll(g_packPath, bytes);
  benchmark::DoNotOptimize(bytes.data());
}

void ReadAndCheckPack() {
  NoMessages messages;
  PackSession session;
  session.m_strPackPath = g_packPath;
  if (!session.LoadPack(RealFileSystem(), messages)) std::abort();
  benchmark::DoNotOptimize(session.m_pPackDoc.get());
}

void WriteBytes() { WriteFile(g_outPath, g_packBytes); }

void WritePack() { WriteFile(g_outPath, g_doc.Write()); }

}  // namespace

int main() {
  MakePack();
  struct Ratio {
    const char* what;
    void (*measured)();
    void (*baseline)();
    int pairs;
  };
  // Reading takes a tenth of a millisecond a run: more pairs for the same few seconds.
  const Ratio ratios[] = {
      {"read and check / read into memory", ReadAndCheckPack, ReadFileIntoMemory, 4001},
      {"write pack / write the same bytes", WritePack, WriteBytes, kRatioPairs},
  };
  std::printf("pack of %d pairs, %zu bytes; each side the median of its runs, the sides alternating run by run\n",
              kPairs, g_packBytes.size());
  bool within = true;
  for (const Ratio& r : ratios) {
    const AlternatingRatio measured = MeasureAlternating(r.measured, r.baseline, r.pairs);
    const bool ok = measured.ratio <= kBound;
    within = within && ok;
    std::printf("%-36s %5.2f  (bound %.1f; %.3f ms / %.3f ms, %d runs each) %s\n", r.what, measured.ratio, kBound,
                measured.measuredMs, measured.baselineMs, measured.pairs, ok ? "ok" : "OVER");
    std::fflush(stdout);
  }
  std::filesystem::remove_all(g_folder);
#ifndef NDEBUG
  std::printf("note: a debug build; measure a Release build\n");
#endif
  return within ? 0 : 1;
}

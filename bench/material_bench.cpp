// Learners' material made into packs, as the settings dialog and the module
// ask for it: the pictures of a deck of camera photos (4000 x 3000 JPEG, to
// 320 x 240 bitmaps) converted on every core against on one, the speed-up
// printed and bound to at least 0.6 x the core count (up to 8); and the
// dialog's conversion of a 20 000-row word list, bound to 1 s. Each figure is
// the fastest of a few runs. Exits 1 when a figure is out of its bound.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "material/pack_making.h"
#include "material/picture.h"
#include "material/work_pool.h"
#include "tests/support/picture_files.h"

namespace {

// Photos in the deck: a hard link each to one photo file, so that the
// folder costs one photo's room; the conversion reads every one as its own.
constexpr int kPhotos = 500;
constexpr int kRows = 20000;
constexpr double kMostListSeconds = 1.0;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The deck's pictures converted beside a pack on `threads` threads; the
// bitmaps are taken away after, for the next run.
double ConvertDeck(const std::filesystem::path& dir, std::size_t threads) {
  const std::string folder = dir.string() + "/";
  PackPictures pictures(folder + "pack/", "", folder, PictureBox{});
  for (int k = 0; k < kPhotos; ++k) pictures.ForRow("photo" + std::to_string(k) + ".jpg", k + 1);
  pictures.SetThreads(threads);
  const double seconds = Seconds([&] { pictures.Convert(); });
  if (pictures.converted() != kPhotos || !pictures.warnings().empty()) {
    std::fprintf(stderr, "material_bench: %d of %d photos converted\n", pictures.converted(), kPhotos);
    std::exit(2);
  }
  pictures.RemoveWritten();
  return seconds;
}

}  // namespace

int main() {
  std::random_device seed;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tovik-material-bench-" + std::to_string(seed()));
  std::filesystem::create_directories(dir / "pack");
  int status = 0;

  const Bytes photo = picture_files::CameraPhoto();
  RealFileSystem().CreateAndWrite((dir / "photo0.jpg").string(), photo);
  for (int k = 1; k < kPhotos; ++k)
    std::filesystem::create_hard_link(dir / "photo0.jpg", dir / ("photo" + std::to_string(k) + ".jpg"));
  const std::size_t cores = ProcessorCount();
  double one = 1e9, all = 1e9;
  for (int run = 0; run < 2; ++run) {
    one = std::min(one, ConvertDeck(dir, 1));
    all = std::min(all, ConvertDeck(dir, cores));
  }
  const double speedUp = one / all;
  const double wanted = 0.6 * static_cast<double>(std::min<std::size_t>(cores, 8));
  std::printf("converting %d photos (4000 x 3000 JPEG, %.1f MB each, to 320 x 240 bitmaps): %.2f s on one core, "
              "%.2f s on all %zu (%.0f ms a photo on one); speed-up %.2f x (bound >= %.2f = 0.6 x %zu cores)%s\n",
              kPhotos, static_cast<double>(photo.size()) / 1e6, one, all, cores, one * 1000 / kPhotos, speedUp, wanted,
              std::min<std::size_t>(cores, 8), speedUp >= wanted ? "" : "  UNDER THE BOUND");
  if (speedUp < wanted) status = 1;

  // A learner's list as a spreadsheet saves it, with a header row.
  std::string list = "English,French\n";
  for (int k = 0; k < kRows; ++k)
    list += "word number " + std::to_string(k) + ",mot num\xC3\xA9ro " + std::to_string(k) + "\n";
  const std::string words = (dir / "words.csv").string(), pack = (dir / "words.pac").string();
  RealFileSystem().CreateAndWrite(words, Bytes(list.begin(), list.end()));
  PackMaker maker(RealFileSystem());
  std::atomic<bool> never{false};
  double listSeconds = 1e9;
  for (int run = 0; run < 3; ++run) {
    std::filesystem::remove(pack);
    MaterialResult result;
    listSeconds = std::min(listSeconds, Seconds([&] { result = maker.Convert(words, pack, never); }));
    if (result.outcome != MaterialResult::Outcome::made || result.pairs != kRows) {
      std::fprintf(stderr, "material_bench: the list gave %zu pairs: %s\n", result.pairs, result.failure.c_str());
      return 2;
    }
  }
  std::printf("the settings dialog's conversion of a %d-row list (a CSV with a header row) into a pack: %.3f s "
              "(fastest of 3 runs; bound <= %.1f s)%s\n",
              kRows, listSeconds, kMostListSeconds, listSeconds <= kMostListSeconds ? "" : "  OVER THE BOUND");
  if (listSeconds > kMostListSeconds) status = 1;

  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}

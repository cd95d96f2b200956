#pragma once
// Making a pack from a learner's file, the whole of `tovik-pack create`: the
// file read and recognised (word-list or spreadsheet text, a flash-card
// package), its rows made pairs, their pictures converted beside the pack
// (on every core), the preferences of a pack already there kept, and the pack
// written whole. tovik-pack, the settings dialog and the Linux module all
// make their packs here; a failure writes nothing and leaves an old pack as
// it was.
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "material/anki_collection.h"
#include "material/material_conversion.h"
#include "material/pack_settings.h"
#include "material/picture.h"
#include "material/word_list.h"
#include "platform/files.h"

// What to make: the files, and the ways to read the file, as create's
// options give them.
struct PackRecipe {
  std::string input, output;  // UTF-8 paths, opened as such and named so in messages
  WordListOptions list;
  AnkiChoice anki;
  std::string media;  // the folder of a list's pictures, or empty
  PictureBox pictureBox;
  PackSettings settings;  // given with the request, over the file's own
  std::size_t fromPair = 1;  // the file's first pair the pack takes (--from)
  bool allParts = false;     // the caller makes packs of the pairs left out too (--split): no warning of them
  // The pack's records kept in memory, in bytes, before they go to disk;
  // unset: twice the input's size.
  std::optional<std::size_t> pairBytesInMemory;
};

struct PackMade {
  MaterialResult::Outcome outcome = MaterialResult::Outcome::made;
  // A failure: the file it is about (recipe's input or output, UTF-8), the
  // line (0 for none) and what went wrong, with what became of the pack.
  std::string failedFile;
  int failedLine = 0;
  std::string failure;
  std::size_t pairs = 0;
  std::size_t pairsInFile = 0;  // all the file gives, the pack's and those left out
  int pictures = 0;
  std::string kept;  // the preferences kept from the pack replaced, in words; empty for none
  bool sourceBusy = false;  // failed: the learner's collection is held exclusively now
};

// Each warning as it is met, in the order of the file.
using PackWarningSink = std::function<void(int line, const std::string& what)>;

// Once *cancel is set (from another thread; it may be null) the making stops
// at its next step and takes back the pictures it wrote: nothing is left.
// progress, when given, says how far the pictures have come.
PackMade MakePack(FileSystem& files, const PackRecipe& recipe, const PackWarningSink& warn,
                  const std::atomic<bool>* cancel = nullptr, ConversionProgress* progress = nullptr);

// The conversion the settings dialog and the Linux module ask for: MakePack
// with create's defaults, from a file to a pack, both UTF-8 paths.
class PackMaker final : public MaterialConverter {
 public:
  // progress, when given, is kept up to date while a conversion runs.
  explicit PackMaker(FileSystem& files, ConversionProgress* progress = nullptr) : files_(files), progress_(progress) {}
  MaterialResult Convert(const std::string& source, const std::string& pack, const std::atomic<bool>& cancel,
                         const std::string& deck = {}) override;
  MaterialResult ConvertPart(const std::string& source, const std::string& pack, std::size_t part,
                             const std::atomic<bool>& cancel, const std::string& deck = {}) override;
  std::vector<std::string> DecksOf(const std::string& source) override;

 private:
  MaterialResult Make(const PackRecipe& recipe, const std::atomic<bool>& cancel);

  FileSystem& files_;
  ConversionProgress* progress_;
};

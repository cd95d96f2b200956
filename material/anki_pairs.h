#pragma once
// The pairs of a flash-card package, as its cards show them: String #1 and
// String #2 from two of the note type's fields (by name or number, the
// first two by default), rendered as a card shows them (html_text.h); a
// cloze note gives a pair per deletion whose card is chosen (String #1 with
// that gap, String #2 with it filled and the second field below); any other
// note one pair, whatever cards it has. The picture is the first <img> of
// its fields, unpacked from the package into the run's own folder, where
// the pictures of the pack are converted from.
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "material/anki_collection.h"
#include "material/anki_package.h"
#include "material/pack_settings.h"
#include "material/private_folder.h"
#include "material/word_list.h"
#include "platform/files.h"

class AnkiPairs {
 public:
  // What the package unpacks is written, and its file read again, through files.
  explicit AnkiPairs(FileSystem& files) : files_(files) {}

  // Opens the package in bytes (kept alive by the caller): its zip, its
  // media map and its collection, unpacked into a folder of the run's own.
  // False with what is wrong, in words that follow the file's name.
  bool Open(std::string_view bytes, std::string& problem, PackageLimits limits = {});

  // Opens a learner's own collection (collection.anki2 of a profile) at
  // utf8Path through a private copy in memory (CopyCollection); its pictures come
  // from the collection.media folder beside it. busy: the collection is
  // held exclusively now (false then, with no problem).
  bool OpenCollection(const std::string& utf8Path, std::string& problem, bool& busy);

  // Reads the pictures from the package's file at path (UTF-8) from now
  // on, so that the bytes given to Open may go; false with what is wrong
  // when the file cannot be read or is no longer the package.
  bool Reopen(const std::string& path, std::string& problem) { return package_.Reopen(files_, path, problem); }

  // The folder the pictures are unpacked into.
  std::string mediaFolder() const { return folder_.Utf8(); }
  const AnkiSummary& summary() const { return collection_.summary(); }
  const std::string& generation() const { return package_.collectionName(); }
  std::size_t mediaCount() const { return package_.mediaCount(); }

  // The chosen cards' pairs to sink, in the order the notes were added;
  // false with the problem (a deck, field or tag that is not there). The
  // pack's title into settings is the deck all the pairs are in, its
  // labels the names of the fields they come from, when all agree.
  bool Rows(const WordListOptions& options, const AnkiChoice& choice, const WordRowSink& sink, PackSettings& settings,
            WordListNotes& notes, std::string& problem);

  // The scheduling facts of each pair Rows gave, in its order: the card
  // the pair shows (a cloze's own card, else the note's first chosen card).
  const std::vector<CardFacts>& RowFacts() const { return rowFacts_; }

  // Counts the notes and cards for Describe.
  bool Count(std::string& problem);
  // What info tells: the generation, decks, note types with their fields,
  // and the counts.
  void Describe(std::ostream& out) const;

 private:
  // Unpacks the picture a row names into the folder: the name it has there,
  // or empty, with a warning, when the package lacks it or it cannot be had.
  std::string Unpack(const std::string& named, WordListNotes& notes);
  // The same from a collection's media folder.
  bool CopyMediaBeside(const std::string& name, WordListNotes& notes);

  FileSystem& files_;
  AnkiPackage package_;
  PrivateFolder folder_;
  AnkiCollection collection_;
  std::map<std::string, std::string> unpacked_;  // the media asked for so far: their names in the folder, or empty
  std::uint64_t unpackedBytes_ = 0;        // what they hold in the temporary folder
  std::vector<CardFacts> rowFacts_;
  std::string mediaBeside_;  // a collection's own media folder (UTF-8, with '/'); empty for a package
};

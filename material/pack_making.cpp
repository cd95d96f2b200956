#include "material/pack_making.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "material/anki_pairs.h"
#include "material/collection_refresh.h"
#include "material/input_kind.h"
#include "material/material_files.h"
#include "material/pack_build.h"
#include "material/private_folder.h"
#include "material/workbook.h"
#include "pack/pack_progress.h"
#include "pack/pack_schedule.h"
#include "pack/pack_stream.h"
#include "platform/file_replace.h"

namespace {

// The pairs' records wait in this file of the run's own folder until the
// pack is written.
constexpr const char* kSpoolFile = ".pairs";

constexpr const char* kCollectionBusy =
    "is held by the flash-card program that keeps it (it is open there in exclusive mode); close it there, or try "
    "again later; no pack was written";

PackMade Failed(const std::string& file, std::string what, int line = 0) {
  PackMade made;
  made.outcome = MaterialResult::Outcome::failed;
  made.failedFile = file;
  made.failedLine = line;
  made.failure = std::move(what);
  return made;
}

PackMade Cancelled() {
  PackMade made;
  made.outcome = MaterialResult::Outcome::cancelled;
  return made;
}

bool IsSet(const std::atomic<bool>* cancel) { return cancel && *cancel; }

// The preferences of the pack at output, when it is one. Read in parts: the
// old pack is not held beside the new one's making.
std::optional<PackSettings> PreferencesThere(FileSystem& files, const std::string& output) {
  FileCause cause = FileCause::none;
  std::unique_ptr<FileInParts> old = files.OpenInParts(output, cause);
  std::optional<PackHeader> header;
  if (!old || !ReadPackHeaderInParts(*old, header) || !header) return std::nullopt;
  return PreferencesOf(*header);
}

}  // namespace

PackMade MakePack(FileSystem& files, const PackRecipe& recipe, const PackWarningSink& warn,
                  const std::atomic<bool>* cancel, ConversionProgress* progress) {
  const std::string& input = recipe.input;
  const std::string& output = recipe.output;
  Bytes content;
  bool openFailed = false;
  // A learner's own collection is read through a private copy, never opened
  // for writing nor read whole here.
  std::optional<AnkiPairs> package;
  const bool collection = IsCollectionFileName(recipe.input);
  CollectionSource source;  // as it was before it was read: a change meanwhile shows next time
  if (collection) {
    source = CollectionSourceNow(recipe.input, 0);
    std::string why;
    bool busy = false;
    if (!package.emplace(files).OpenCollection(recipe.input, why, busy)) {
      PackMade failed = Failed(recipe.input, busy ? kCollectionBusy : why + "; no pack was written");
      failed.sourceBusy = busy;
      return failed;
    }
  }
  FileCause cause = collection ? FileCause::none : files.ReadAllUtf8(input, content, &openFailed);
  if (cause != FileCause::none)
    return Failed(recipe.input, std::string(openFailed ? "cannot be opened for reading (" : "cannot be read (") +
                                    CauseText(cause) + "); no pack was written");
  std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  // A package's pairs come from its collection, its pictures from its media.
  std::string zipProblem;
  const InputKind kind = KindOfInput(text, &zipProblem);
  const bool workbook = kind == InputKind::workbook;
  if (workbook && !IsReadableWorkbook(text)) return Failed(recipe.input, kUnreadWorkbookMessage);
  if (kind == InputKind::otherZip)
    return Failed(recipe.input, "is a zip archive, not a word list nor a package of flash cards (.apkg, .colpkg); "
                                "no pack was written");
  if (kind == InputKind::damagedZip)
    return Failed(recipe.input, zipProblem + "; no pack was written");
  if (kind == InputKind::binary)
    return Failed(recipe.input, "is not a word list: it holds NUL bytes and is not UTF-16 text (is it a "
                                "program's own file?); no pack was written");
  // The records of a pack up to twice the input's size stay in memory, as
  // most packs of lists do (UTF-16 text of a UTF-8 list); of a compressed
  // package, whose collection takes memory of its own meanwhile, up to its
  // size. The larger pack goes to disk, within the memory its file bounds.
  const std::size_t inputSize = collection ? static_cast<std::size_t>(source.size) : content.size();
  const std::size_t keepInMemory =
      recipe.pairBytesInMemory.value_or(kind == InputKind::ankiPackage && !collection ? inputSize : 2 * inputSize);
  if (kind == InputKind::ankiPackage && !collection) {
    std::string why;
    if (!package.emplace(files).Open(text, why)) return Failed(recipe.input, why + "; no pack was written");
    // Its bytes are not kept while the pack is made: pictures are read
    // from the file.
    if (!package->Reopen(input, why)) return Failed(recipe.input, why + "; no pack was written");
    Bytes().swap(content);
    text = {};
  }
  if (IsSet(cancel)) return Cancelled();

  // Past that, the pairs go to disk as they are made, so that the pack's
  // records are never all in memory beside the file they come from (nor
  // beside the pack's bytes).
  PrivateFolder spoolFolder;
  if (std::string why; !spoolFolder.Make(why)) return Failed(recipe.input, why + "; no pack was written");
  PackStream stream(files, spoolFolder.Utf8Of(kSpoolFile), keepInMemory);
  PackBuilder builder(stream, recipe.fromPair);
  PackSettings fromList;
  WordListNotes notes;
  InputProblem problem;
  PackPictures pictures(FolderOf(recipe.output), package ? package->mediaFolder() : recipe.media,
                        FolderOf(recipe.input), recipe.pictureBox, files);
  if (package) pictures.SetMediaOfPackage();
  // A package's cards keep their scheduling facts, by the pair each became.
  PackSchedule schedule;
  const auto addRow = [&](const WordRowView& row) {
    if (!builder.Takes()) return;
    const std::size_t before = builder.pairs();
    if (row.imageName.empty()) {
      builder.Add(row);
    } else {
      const std::string image = pictures.ForRow(row.imageName, row.line, !notes.html);
      builder.Add({row.line, row.string1, row.string2, image});
    }
    // A new card never lapsed has nothing to say: only the others are kept.
    if (package && builder.pairs() > before && !package->RowFacts().empty()) {
      const CardFacts& facts = package->RowFacts().back();
      if (facts.queue != 0 || facts.lapses > 0) schedule.pairs[static_cast<int>(builder.pairs())] = facts;
    }
  };
  const bool parsed = package    ? package->Rows(recipe.list, recipe.anki, addRow, fromList, notes, problem.what)
                      : workbook ? ParseWorkbook(text, recipe.list, fromList, addRow, notes, problem)
                                 : ParseWordList(text, recipe.list, fromList, addRow, notes, problem);
  // The pairs hold their own copies now: the file's bytes are let go
  // before the pack's are made.
  text = {};
  Bytes().swap(content);
  // The list's warnings, then the pictures' met while reading it.
  for (const InputProblem& w : notes.warnings) warn(w.line, w.what);
  std::size_t picturesWarned = 0;
  const auto warnPictures = [&] {
    for (; picturesWarned < pictures.warnings().size(); ++picturesWarned)
      warn(pictures.warnings()[picturesWarned].line, pictures.warnings()[picturesWarned].what);
  };
  warnPictures();
  if (!parsed) return Failed(recipe.input, problem.what + "; no pack was written", problem.line);
  if (FileCause kept = stream.Finish(); kept != FileCause::none)
    return Failed(recipe.input, "cannot be made into a pack: its pairs could not be written into the temporary "
                                "folder " + spoolFolder.Utf8() + " (" + CauseText(kept) + "); no pack was written");
  PackMade made;
  made.pairs = builder.pairs();
  made.pairsInFile = builder.pairsInFile();
  if (made.pairs == 0 && made.pairsInFile > 0)
    return Failed(recipe.input, "gives " + std::to_string(made.pairsInFile) + " pairs, none from pair " +
                                    std::to_string(recipe.fromPair) + " on; no pack was written");
  if (std::string left = builder.LimitWarning(recipe.output); !left.empty() && !recipe.allParts) warn(0, left);
  if (made.pairs == 0) return Failed(recipe.input, "holds no pairs; a pack needs at least one, so none was written");
  if (files.SameFile(input, output)) return Failed(recipe.output, "is the word list itself; give another file to -o");
  // The output is looked at before anything is written, so a pack that
  // cannot be written leaves no picture beside it.
  if (FileCause refused = files.MayWrite(output, true); refused != FileCause::none)
    return Failed(recipe.output, "cannot be written (" + CauseText(refused) + "); nothing was written");
  PackSettings settings;
  if (std::optional<PackSettings> kept = PreferencesThere(files, output)) {
    settings = *kept;
    made.kept = PreferencesKept(*kept, fromList, recipe.settings);
  }
  settings.OverrideWith(fromList);
  if (IsSet(cancel)) return Cancelled();
  // From here the pictures written are taken back unless the pack is
  // written too: on a cancel, a failure and a throw (out of memory) alike,
  // so that "nothing was written" stays true.
  struct TakeBack {
    PackPictures& pictures;
    bool keep = false;
    ~TakeBack() {
      if (!keep) pictures.RemoveWritten();
    }
  } takeBack{pictures};
  pictures.Convert(cancel, progress);
  if (IsSet(cancel)) return Cancelled();
  pictures.RenameIn(stream.pictured());
  warnPictures();
  const PackHeader header = builder.Finish(settings, recipe.settings);
  // Written whole: an existing pack is replaced only by a complete new file,
  // and only when it is a plain file that may be written.
  WriteOutcome outcome =
      files.WriteWholeInPieces(output, [&](const PieceSink& put) { return stream.Write(header, put); });
  if (!outcome.ok()) {
    FileCause failed = outcome.openCause != FileCause::none ? outcome.openCause : outcome.writeCause;
    return Failed(recipe.output, "cannot be written (" + CauseText(failed) + "); nothing was written");
  }
  takeBack.keep = true;
  made.pictures = pictures.converted();
  // Beside the pack, the facts that put a session's due cards first. A pack
  // without them is shown in its rounds' order all the same.
  if (package && schedule.pairs.empty() && !collection) {
    // Only new cards: nothing to keep, and a schedule this program left
    // there before goes.
    Bytes old;
    constexpr std::string_view kOurs = "tovik-schedule ";
    if (files.ReadAll(ScheduleFileFor(output), old) == FileCause::none &&
        std::string_view(reinterpret_cast<const char*>(old.data()), old.size()).starts_with(kOurs)) {
      const std::string stale = ScheduleFileFor(recipe.output);
      std::error_code gone;
      std::filesystem::remove(std::filesystem::path(std::u8string(stale.begin(), stale.end())), gone);
    }
  } else if (package) {
    schedule.created = package->summary().created;
    if (collection) {
      schedule.source = source;
      schedule.source.modified = package->summary().modified;
      schedule.source.deck = recipe.anki.deck;
    }
    // The key of the pairs as the pack holds them, read back from the spool.
    PackProgressKeyMaker key(static_cast<int>(made.pairs));
    if (stream.ForEachPair([&](const PairSpans& pair) { key.Add(pair); }) == FileCause::none) {
      const std::string text = EncodeSchedule(key.Value(), schedule);
      WriteWholeFile(ScheduleFileFor(output), Bytes(text.begin(), text.end()));
    }
  }
  return made;
}

MaterialResult PackMaker::Convert(const std::string& source, const std::string& pack, const std::atomic<bool>& cancel,
                                  const std::string& deck) {
  PackRecipe recipe;
  recipe.input = source;
  recipe.output = pack;
  recipe.anki.deck = deck;
  return Make(recipe, cancel);
}

MaterialResult PackMaker::ConvertPart(const std::string& source, const std::string& pack, std::size_t part,
                                      const std::atomic<bool>& cancel, const std::string& deck) {
  PackRecipe recipe;
  recipe.input = source;
  recipe.output = pack;
  recipe.anki.deck = deck;
  recipe.fromPair = (std::max<std::size_t>(part, 1) - 1) * kMaxPairs + 1;
  recipe.allParts = true;
  return Make(recipe, cancel);
}

std::vector<std::string> PackMaker::DecksOf(const std::string& source) {
  AnkiCollection collection;
  std::string problem;
  bool busy = false;
  std::vector<std::string> names;
  if (!collection.OpenCopyOf(source, problem, busy) || !collection.Count(problem)) return names;
  // The decks that have cards, in them or below them, as its program lists them.
  for (const auto& [id, deck] : collection.summary().decks)
    if (deck.cards > 0)
      for (std::size_t end = deck.name.find("::");; end = deck.name.find("::", end + 2)) {
        names.push_back(deck.name.substr(0, end));
        if (end == std::string::npos) break;
      }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

MaterialResult PackMaker::Make(const PackRecipe& recipe, const std::atomic<bool>& cancel) {
  MaterialResult result;
  const PackMade made =
      MakePack(files_, recipe, [&](int line, const std::string& what) { result.warnings.push_back({line, what}); },
               &cancel, progress_);
  result.outcome = made.outcome;
  result.pairs = made.pairs;
  result.pairsInFile = made.pairsInFile;
  result.pictures = static_cast<std::size_t>(made.pictures > 0 ? made.pictures : 0);
  result.failedLine = made.failedLine;
  result.sourceBusy = made.sourceBusy;
  // A failure about the pack rather than the file chosen names it.
  result.failure = made.failedFile == recipe.output && made.failedFile != recipe.input
                       ? recipe.output + " " + made.failure
                       : made.failure;
  return result;
}

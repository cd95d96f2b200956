/*
 * Turns a flash-card package, or a learner's own collection, into the rows of a word list: two
 * strings and the name of a picture. Open or OpenCollection comes first; both make the temporary
 * folder and open the database, and the second also sets mediaBeside_, which makes Unpack copy
 * pictures from the folder beside the collection instead of the package. Rows then settles the
 * fields for each note type, walks the chosen notes, makes their pairs and passes each complete
 * one to the sink, fetching a note's picture only when a pair of it is kept. Describe prints the
 * summary, whose counts Count fills in.
 */
#include "material/anki_pairs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>

#include "material/ascii_case.h"
#include "material/html_text.h"
#include "material/material_files.h"
#include "material/note_pairs.h"
#include "material/pack_build.h"
#include "material/picture.h"
#include "platform/files.h"

namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// The fields a note type's pairs come from, from 0 (image: npos for the
// first <img> of any field); false when the type lacks one of the named.
struct FieldChoice {
  std::size_t first = 0, second = 1, image = std::string::npos;
};

// Numbers come first, then names; both end as indexes from 0 in chosen. With the fields Front,
// Back, Picture and the names "back" and "1", "back" matches index 1 whatever its case, and "1",
// which no field is called, is read as a number and gives index 0: Back becomes String #1 and
// Front String #2.
bool ChooseFields(const WordListOptions& options, const AnkiNoteType& type, FieldChoice& choice, std::string& missing) {
  std::vector<std::size_t> chosen;
  for (int number : options.fields) chosen.push_back(static_cast<std::size_t>(number - 1));
  for (const std::string& name : options.fieldNames) {
    std::size_t found = std::string::npos;
    // The search does not stop at a match, so of fields with equal names the last counts. A field
    // that is itself called "2" goes before the second field.
    for (std::size_t k = 0; k < type.fields.size(); ++k)
      if (AsciiLowered(type.fields[k]) == AsciiLowered(name)) found = k;
    if (found == std::string::npos && !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
          return c >= '0' && c <= '9';
        }))
      found = static_cast<std::size_t>(std::stoi(name) - 1);
    if (found == std::string::npos) {
      missing = name;
      return false;
    }
    chosen.push_back(found);
  }
  // A number 0 has wrapped to the largest index by now and fails here as well; adding 1 turns it
  // back into the 0 that was asked for.
  for (std::size_t k : chosen)
    if (k >= type.fields.size()) {
      missing = std::to_string(k + 1);
      return false;
    }
  // With fewer than two fields chosen the defaults stay: the type's first two fields, and any
  // field's picture. These defaults are not checked against the type, so Rows has to cope with a
  // note that has only one field.
  if (chosen.size() >= 2) {
    choice.first = chosen[0];
    choice.second = chosen[1];
    if (chosen.size() > 2) choice.image = chosen[2];
  }
  return true;
}

// The deck that holds both decks, by whole levels ("French::Animals" and
// "French::Things": "French"); empty for none.
std::string CommonDeck(const std::string& a, const std::string& b) {
  std::size_t end = 0;  // where the levels they share end in a
  for (std::size_t at = 0;;) {
    const std::size_t stop = a.find("::", at);
    const std::size_t levelEnd = stop == std::string::npos ? a.size() : stop;
    if (b.compare(at, levelEnd - at, a, at, levelEnd - at) != 0) break;
    // The level must end in b too, or "French" would count as shared with "Frenchy".
    if (b.size() != levelEnd && b.compare(levelEnd, 2, "::") != 0) break;
    end = levelEnd;
    if (stop == std::string::npos || b.size() == levelEnd) break;
    // Stays within b, since the check above found "::" there at levelEnd; compare would throw on a
    // start beyond b's end.
    at = stop + 2;
  }
  return a.substr(0, end);
}

// The collection's copy in the folder: a name no picture unpacked beside it
// can have (those names never begin with a dot).
constexpr const char* kCollectionFile = ".collection.db";

}  // namespace

// The collection goes to disk by one of two ways: through a mapping, or, when that is not to be
// had, in pieces through ReadCollection. Trouble with the package is told by problem, trouble with
// writing by cause, and the two are kept apart to the end so that the message blames the right
// one.
bool AnkiPairs::Open(std::string_view bytes, std::string& problem, PackageLimits limits) {
  if (!package_.Open(bytes, problem, limits)) return false;
  if (!folder_.Make(problem)) return false;
  const std::string database = folder_.Utf8Of(kCollectionFile);
  FileCause cause = FileCause::none;
  const AnkiPackage::Mapped mapped = package_.UnpackCollectionMapped(database, problem, cause);
  // A failure with an empty problem is one of writing; it goes on to the check of cause below.
  if (mapped == AnkiPackage::Mapped::failed && !problem.empty()) return false;
  std::unique_ptr<FileInPieces> file =
      mapped == AnkiPackage::Mapped::notMapped ? files_.CreateInPieces(database, cause) : nullptr;
  if (file) {
    std::string unpackProblem;
    const bool unpacked = package_.ReadCollection(
        [&](const char* data, std::size_t size) {
          cause = file->Write(data, size);
          return cause == FileCause::none;
        },
        unpackProblem);
    // The sink stops the reading only when a write failed.
    if (!unpacked && cause == FileCause::none) {
      problem = unpackProblem;
      return false;
    }
    if (unpacked) cause = file->Finish();
  }
  // Reached by the failures of both ways: the mapped file, or creating, writing or finishing the
  // one in pieces.
  if (cause != FileCause::none) {
    problem = "cannot be unpacked: its collection could not be written into the temporary folder " + folder_.Utf8() +
              " (" + CauseText(cause) + ")";
    return false;
  }
  return collection_.Open(database, problem);
}

// When another program holds the collection, this returns false with busy set, and the caller
// should look at busy before it reports a problem.
bool AnkiPairs::OpenCollection(const std::string& utf8Path, std::string& problem, bool& busy) {
  busy = false;
  if (!folder_.Make(problem)) return false;  // where its pictures are copied
  if (!collection_.OpenCopyOf(utf8Path, problem, busy)) return false;
  // Either kind of slash ends the folder's part: "C:/me/collection.anki2" gives
  // "C:/me/collection.media/", and a bare file name gives "collection.media/", relative to the
  // current folder.
  const std::size_t separator = utf8Path.find_last_of("/\\");
  mediaBeside_ = (separator == std::string::npos ? std::string() : utf8Path.substr(0, separator + 1)) + "collection.media/";
  return true;
}

bool AnkiPairs::CopyMediaBeside(const std::string& name, WordListNotes& notes) {
  constexpr std::uintmax_t kLargestPicture = 64u << 20;
  // The name comes from a note's text and is joined to two folders' paths, so separators and
  // colons are refused. Refusing a leading dot keeps out ".." and also the name of the
  // collection's own copy.
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name.starts_with('.')) {
    notes.warnings.push_back({0, "the collection's picture \"" + name + "\" is not named as a plain file; its pair is "
                                 "made without it"});
    return false;
  }
  const std::string source = mediaBeside_ + name;
  std::error_code error;
  // The error_code form does not throw for a missing file, which is an ordinary case here. Going
  // through u8string has the path read as UTF-8 whatever the system's narrow encoding is.
  const auto size = std::filesystem::file_size(std::filesystem::path(std::u8string(source.begin(), source.end())), error);
  if (!PlainFileAtUtf8(source) || error || size > kLargestPicture) {
    notes.warnings.push_back({0, "the picture \"" + name + "\" is not in the collection's media folder (or is no "
                                 "plain file of at most 64 MB); its pair is made without it"});
    return false;
  }
  std::error_code copied;
  std::filesystem::copy_file(std::filesystem::path(std::u8string(source.begin(), source.end())), folder_.PathOf(name),
                             std::filesystem::copy_options::overwrite_existing, copied);
  return !copied;
}

// Gives the picture's name in the temporary folder, or an empty string when the pair has to do
// without it. Failures become warnings in notes and do not stop the list.
std::string AnkiPairs::Unpack(const std::string& named, WordListNotes& notes) {
  // Anki's editor writes a name's blanks and letters beyond ASCII
  // percent-encoded (space%20name.png, %C3%BCber.png) in the note, plainly
  // in the media map.
  std::string name = named;
  // The name as written is tried first, so a file that really has "%20" in its name is found
  // before any decoding.
  if (!package_.HasMedia(name)) {
    const std::string decoded = PercentDecoded(named);
    if (package_.HasMedia(decoded)) name = decoded;
  }
  // Named either way in the notes, a picture is unpacked once.
  if (auto known = unpacked_.find(name); known != unpacked_.end()) return known->second;
  // Each return below stores its result here, the empty one of a failure too, so a missing picture
  // that many notes use is warned of once.
  std::string& unpacked = unpacked_[name];
  if (!mediaBeside_.empty()) return unpacked = CopyMediaBeside(name, notes) ? name : "";
  if (!package_.HasMedia(name)) {
    notes.warnings.push_back({0, "the picture \"" + name + "\" is not in the package; its pair is made without it"});
    return unpacked = "";
  }
  // Only a plain name is a file in the folder; anything else (a folder,
  // "..", a drive) is left in the package.
  if (name.find_first_of("/\\:") != std::string::npos || name.starts_with('.')) {
    notes.warnings.push_back({0, "the package's picture \"" + name + "\" is not named as a plain file; its pair is made "
                                 "without it"});
    return unpacked = "";
  }
  Bytes bytes;
  std::string problem;
  if (!package_.ReadMedia(name, bytes, problem)) {
    notes.warnings.push_back({0, "the picture \"" + name + "\" is not unpacked: " + problem + "; its pair is made without it"});
    return unpacked = "";
  }
  // The temporary folder may be memory (tmpfs): what the pictures take there
  // comes from the same budget as their decoding.
  if (unpackedBytes_ + bytes.size() > kPictureMemoryBudget) {
    notes.warnings.push_back({0, "the picture \"" + name + "\" is not unpacked: the package's pictures unpacked "
                                 "before it take " + std::to_string(unpackedBytes_ >> 20) + " MiB of the temporary "
                                 "folder, and with it they would pass the " + std::to_string(kPictureMemoryBudget >> 20) +
                                 " MiB they may take; its pair is made without it"});
    return unpacked = "";
  }
  unpackedBytes_ += bytes.size();
  const FileCause cause = files_.WriteNewFile(folder_.Utf8Of(name), bytes);
  if (cause != FileCause::none) {
    notes.warnings.push_back({0, "the picture \"" + name + "\" is not unpacked: the temporary folder " +
                                     folder_.Utf8() + " could not take it (" + CauseText(cause) +
                                     "); its pair is made without it"});
    return unpacked = "";
  }
  return unpacked = name;
}

// Checks the deck and the tags first, so that a misspelt name fails with a list of the real ones
// before any row is made. The settings are changed only after all notes were read, but rows
// already given to the sink stay given if the reading fails midway.
bool AnkiPairs::Rows(const WordListOptions& options, const AnkiChoice& choice, const WordRowSink& sink,
                     PackSettings& settings, WordListNotes& notes, std::string& problem) {
  notes = WordListNotes{};
  notes.encoding = "UTF-8";
  notes.separator = "tab";
  notes.html = true;
  if (!choice.deck.empty() && collection_.DecksChosen(choice).empty()) {
    std::vector<std::string> names;
    for (const auto& [id, deck] : summary().decks) names.push_back(deck.name);
    std::sort(names.begin(), names.end());
    problem = "has no deck \"" + choice.deck + "\"; its decks are: " + Joined(names);
    return false;
  }
  if (!choice.tags.empty()) {
    // Fills summary().tags, which TagsNoNoteHas looks in; the order of the two matters.
    if (!collection_.CountTags(problem)) return false;
    const std::vector<std::string> none = collection_.TagsNoNoteHas(choice.tags);
    for (const std::string& tag : none) {
      // Some tags missing is a warning, all of them missing an error. Of two tags asked for with
      // one unknown, 1 < 2 warns and goes on; a single unknown tag gives 1 < 1, and the first turn
      // of the loop fails.
      if (none.size() < choice.tags.size()) {
        notes.warnings.push_back({0, "no card has the tag \"" + tag + "\" (nor a tag below it)"});
        continue;
      }
      std::vector<std::string> names;
      for (const auto& [lower, known] : summary().tags) names.push_back(known.name);
      problem = std::string(none.size() == 1 ? "has no card with the tag \"" + tag + "\""
                                             : "has no card with any of the tags --tag names") +
                (names.empty() ? "; it has no tags" : "; its tags are: " + Joined(names));
      return false;
    }
  }
  // Each note type's fields, chosen once; a type without them is named
  // when it has chosen notes.
  std::map<const AnkiNoteType*, FieldChoice> chosen;
  // The keys are the addresses of the summary's own note types, which note.type is compared with
  // below, so type must stay a reference: a copy's address would match no note.
  for (const auto& [id, type] : summary().noteTypes) {
    FieldChoice fields;
    std::string missing;
    if (ChooseFields(options, type, fields, missing)) chosen[&type] = fields;
  }
  std::vector<const AnkiNoteType*> typesWithout;

  std::size_t pairs = 0, empty = 0, pictureSides = 0;
  std::string image, pictureSideExample;
  NotePairs made;
  // The title is the deck all the pairs are in (the lowest one), the labels
  // the names of the fields they come from, when all agree.
  std::optional<std::string> deck;
  // Unset until the first pair, which differs from an empty deck name: once two pairs share no
  // deck the name is empty, and it stays so whatever follows.
  std::optional<std::pair<std::string, std::string>> labels;
  bool labelsAgree = true;
  const auto common = [&](const AnkiNote& note, const FieldChoice& f) {
    auto found = summary().decks.find(note.deck);
    // A deck id the summary does not know counts as an empty name, and so leaves the list without
    // a title from its decks.
    const std::string name = found == summary().decks.end() ? "" : found->second.name;
    deck = deck ? CommonDeck(*deck, name) : name;
    const auto fieldName = [&](std::size_t k) { return k < note.type->fields.size() ? note.type->fields[k] : ""; };
    const std::pair<std::string, std::string> names{fieldName(f.first), fieldName(f.second)};
    // Labels are compared pair by pair, so note types that do not give pairs have no say in them.
    if (!labels) labels = names;
    else if (*labels != names) labelsAgree = false;
  rowFacts_.clear();
  };
  const bool good = collection_.ForEachNote(
      choice,
      [&](const AnkiNote& note) {
        auto found = chosen.find(note.type);
        if (found == chosen.end()) {
          if (std::find(typesWithout.begin(), typesWithout.end(), note.type) == typesWithout.end())
            typesWithout.push_back(note.type);
          return;
        }
        const FieldChoice& f = found->second;
        // A field the note lacks reads as empty; its pair is then counted as empty below.
        const auto field = [&](std::size_t k) -> std::string_view {
          return k < note.fields.size() ? std::string_view(note.fields[k]) : std::string_view();
        };
        std::string picture;
        if (f.image != std::string::npos) {
          FieldText shown = RenderField(field(f.image), options.furigana);
          // The picture field may hold an <img> or just text; without an image its text is taken
          // as the picture.
          picture = !shown.image.empty() ? shown.image : shown.answer;
        }
        MakeNotePairs({field(f.first), field(f.second), picture, true, note.type->cloze, options.furigana}, made);
        bool pictureUnpacked = false;
        for (const NotePair& pair : made.pairs) {
          // A cloze note's pairs are those of its cards that are chosen.
          if (pair.cloze != 0 && std::find(note.cards.begin(), note.cards.end(), pair.cloze - 1) == note.cards.end())
            continue;
          if (pair.string1.empty() || pair.string2.empty()) {
            ++empty;
            continue;
          }
          // Done once for each note, at its first pair that is kept: the note's pairs share the
          // picture, and a note whose pairs are all left out neither unpacks one nor warns about
          // it.
          if (!pictureUnpacked) {
            pictureUnpacked = true;
            image = made.picture;
            // Without a picture from the pairs' making, the first field that yields one is used.
            // The search for "<img" spares rendering the other fields.
            for (std::size_t k = 0; image.empty() && k < note.fields.size(); ++k)
              if (note.fields[k].find("<img") != std::string::npos)
                image = RenderField(note.fields[k], options.furigana).image;
            if (!image.empty()) image = Unpack(image, notes);
            // Counts notes, not pairs, and keeps the first one's picture as the example for the
            // warning.
            if (made.pictureSide != 0 && pictureSides++ == 0) pictureSideExample = made.picture;
          }
          ++pairs;
          common(note, f);
          // The facts of the card this pair is: a cloze's own, else the note's first.
          const auto card = pair.cloze != 0 ? std::find(note.cards.begin(), note.cards.end(), pair.cloze - 1)
                                            : std::min_element(note.cards.begin(), note.cards.end());
          rowFacts_.push_back(note.facts[static_cast<std::size_t>(card - note.cards.begin())]);
          WordRowView row{0, pair.string1, pair.string2, image};
          // Cut before the sink sees the row; the warning names the pair by its place among the
          // kept ones, counted from 1.
          for (auto [text, what] : {std::pair{&row.string1, "String #1"}, {&row.string2, "String #2"}})
            if (std::string cut = CutToBound(*text, what); !cut.empty())
              notes.warnings.push_back({0, "pair " + std::to_string(pairs) + ": " + cut});
          sink(row);
        }
      },
      problem);
  if (!good) return false;
  // "Default" in any case says nothing about the content, so it does not become the title; the
  // title set before stays.
  if (deck && !deck->empty() && AsciiLowered(*deck) != "default") settings.title = *deck;
  if (labels && labelsAgree) {
    settings.label1 = labels->first;
    settings.label2 = labels->second;
  }
  if (!typesWithout.empty()) {
    std::vector<std::string> names;
    for (const AnkiNoteType* type : typesWithout) names.push_back("\"" + type->name + "\" (" + Joined(type->fields) + ")");
    // An error only when no note could be used at all. A pair left out as empty shows that some
    // type did have the fields, and then the other types are just a warning.
    if (pairs == 0 && empty == 0) {
      problem = "--fields names fields that the chosen notes' note types lack; their fields are: " + Joined(names);
      return false;
    }
    notes.warnings.push_back({0, "the notes of the note types " + Joined(names) +
                                     " are left out: they lack a field --fields names"});
  }
  if (pictureSides > 0) notes.warnings.push_back({0, PictureSidesWarning(pictureSides, "card", pictureSideExample)});
  if (empty > 0)
    notes.warnings.push_back({0, std::to_string(empty) + (empty == 1 ? " card was" : " cards were") +
                                     " left out: String #1 or String #2 would be empty (a card of sound only?)"});
  return true;
}

bool AnkiPairs::Count(std::string& problem) { return collection_.Count(problem); }

// Prints what the summary holds at the time, so Count has to run first; without it the numbers are
// not filled in and no tags are listed.
void AnkiPairs::Describe(std::ostream& out) const {
  const AnkiSummary& s = summary();
  out << "package: " << generation()
      << (generation() == "collection.anki21b" ? " (the newest form, Anki 23.10 on)"
          : generation() == "collection.anki21" ? " (Anki 2.1)"
                                                : " (Anki 2.0)")
      << '\n';
  out << "notes: " << s.notes << ", cards: " << s.cards << " (" << s.suspended << " suspended, " << s.buried
      << " buried), media files: " << mediaCount() << '\n';
  // Sorted here because the summary keeps decks by id; the tags are already in the order of their
  // lower-case names.
  std::vector<std::pair<std::string, std::size_t>> decks;
  for (const auto& [id, deck] : s.decks) decks.emplace_back(deck.name, deck.cards);
  std::sort(decks.begin(), decks.end());
  out << "decks (--deck NAME takes a deck with its subdecks):\n";
  for (const auto& [name, cards] : decks) out << "  " << name << ": " << cards << (cards == 1 ? " card\n" : " cards\n");
  if (s.tags.empty()) {
    out << "tags: none\n";
  } else {
    out << "tags (--tag TAG takes the notes with one of them, or with a tag below it):\n";
    for (const auto& [lower, tag] : s.tags)
      out << "  " << tag.name << ": " << tag.notes << (tag.notes == 1 ? " note\n" : " notes\n");
  }
  out << "note types (--fields A,B takes their fields' names or numbers):\n";
  for (const auto& [id, type] : s.noteTypes)
    out << "  " << type.name << (type.cloze ? " (cloze)" : "") << ": " << type.notes
        << (type.notes == 1 ? " note" : " notes") << "; fields: " << Joined(type.fields) << '\n';
}

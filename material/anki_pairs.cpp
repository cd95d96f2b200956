#include "material/anki_pairs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "material/ascii_case.h"
#include "material/html_text.h"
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

bool ChooseFields(const WordListOptions& options, const AnkiNoteType& type, FieldChoice& choice, std::string& missing) {
  std::vector<std::size_t> chosen;
  for (int number : options.fields) chosen.push_back(static_cast<std::size_t>(number - 1));
  for (const std::string& name : options.fieldNames) {
    std::size_t found = std::string::npos;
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
  for (std::size_t k : chosen)
    if (k >= type.fields.size()) {
      missing = std::to_string(k + 1);
      return false;
    }
  if (chosen.size() >= 2) {
    choice.first = chosen[0];
    choice.second = chosen[1];
    if (chosen.size() > 2) choice.image = chosen[2];
  }
  return true;
}

}  // namespace

bool AnkiPairs::Open(std::string_view bytes, std::string& problem, PackageLimits limits) {
  if (!package_.Open(bytes, problem, limits)) return false;
  if (!folder_.Make(problem)) return false;
  const std::filesystem::path database = folder_.PathOf("collection.db");
  {
    std::ofstream file(database, std::ios::binary | std::ios::trunc);
    bool written = file.good();
    if (written && !package_.ReadCollection(
                       [&](const char* data, std::size_t size) {
                         file.write(data, static_cast<std::streamsize>(size));
                         return file.good();
                       },
                       problem)) {
      if (problem.empty()) written = false;
      else return false;
    }
    file.close();
    if (!written || file.fail()) {
      problem = "cannot be unpacked: the temporary folder " + folder_.Utf8() + " could not be written (is the disk full?)";
      return false;
    }
  }
  return collection_.Open(folder_.Utf8Of("collection.db"), problem);
}

bool AnkiPairs::OpenCollection(const std::string& utf8Path, std::string& problem, bool& busy) {
  busy = false;
  if (!folder_.Make(problem)) return false;  // where its pictures are copied
  if (!collection_.OpenCopyOf(utf8Path, problem, busy)) return false;
  const std::size_t separator = utf8Path.find_last_of("/\\");
  mediaBeside_ = (separator == std::string::npos ? std::string() : utf8Path.substr(0, separator + 1)) + "collection.media/";
  return true;
}

bool AnkiPairs::CopyMediaBeside(const std::string& name, WordListNotes& notes) {
  constexpr std::uintmax_t kLargestPicture = 64u << 20;
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name.starts_with('.')) {
    notes.warnings.push_back({0, "the collection's picture \"" + name + "\" is not named as a plain file; its pair is "
                                 "made without it"});
    return false;
  }
  const std::string source = mediaBeside_ + name;
  std::error_code error;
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

bool AnkiPairs::Unpack(const std::string& name, WordListNotes& notes) {
  if (auto known = unpacked_.find(name); known != unpacked_.end()) return known->second;
  bool& unpacked = unpacked_[name];
  if (!mediaBeside_.empty()) return unpacked = CopyMediaBeside(name, notes);
  // Only a plain name is a file in the folder; anything else (a folder,
  // "..", a drive) is left in the package.
  if (!package_.HasMedia(name)) {
    notes.warnings.push_back({0, "the picture \"" + name + "\" is not in the package; its pair is made without it"});
    return unpacked = false;
  }
  if (name.find_first_of("/\\:") != std::string::npos || name.starts_with('.')) {
    notes.warnings.push_back({0, "the package's picture \"" + name + "\" is not named as a plain file; its pair is made "
                                 "without it"});
    return unpacked = false;
  }
  std::string bytes, problem;
  if (!package_.ReadMedia(name, bytes, problem)) {
    notes.warnings.push_back({0, "the picture \"" + name + "\" is not unpacked: " + problem + "; its pair is made without it"});
    return unpacked = false;
  }
  std::ofstream file(folder_.PathOf(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return unpacked = !file.fail();
}

bool AnkiPairs::Rows(const WordListOptions& options, const AnkiChoice& choice, const WordRowSink& sink,
                     WordListNotes& notes, std::string& problem) {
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
  // Each note type's fields, chosen once; a type without them is named
  // when it has chosen notes.
  std::map<const AnkiNoteType*, FieldChoice> chosen;
  for (const auto& [id, type] : summary().noteTypes) {
    FieldChoice fields;
    std::string missing;
    if (ChooseFields(options, type, fields, missing)) chosen[&type] = fields;
  }
  std::vector<const AnkiNoteType*> typesWithout;

  std::size_t pairs = 0, empty = 0;
  bool tooMany = false;
  std::string string1, string2, image;
  rowFacts_.clear();
  const auto put = [&](const std::vector<std::string>& fields, std::string_view picture, const CardFacts& facts) {
    if (string1.empty() || string2.empty()) {
      ++empty;
      return;
    }
    if (pairs == kMaxPairs) {
      tooMany = true;
      return;
    }
    image.assign(picture);
    for (std::size_t k = 0; image.empty() && k < fields.size(); ++k)
      if (fields[k].find("<img") != std::string::npos) image = RenderField(fields[k], options.furigana).image;
    if (!image.empty() && !Unpack(image, notes)) image.clear();
    ++pairs;
    rowFacts_.push_back(facts);
    sink({0, string1, string2, image});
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
        if (tooMany) return;
        const FieldChoice& f = found->second;
        const auto field = [&](std::size_t k) -> std::string_view {
          return k < note.fields.size() ? std::string_view(note.fields[k]) : std::string_view();
        };
        std::string picture;
        if (f.image != std::string::npos) {
          FieldText shown = RenderField(field(f.image), options.furigana);
          picture = !shown.image.empty() ? shown.image : shown.answer;
        }
        const FieldText front = RenderField(field(f.first), options.furigana);
        const FieldText back = RenderField(field(f.second), options.furigana);
        if (!note.type->cloze || !front.hasCloze) {
          string1 = front.answer;
          string2 = back.answer;
          const auto first = std::min_element(note.cards.begin(), note.cards.end());
          put(note.fields, picture.empty() && !front.image.empty() ? front.image : picture.empty() ? back.image : picture,
              note.facts[static_cast<std::size_t>(first - note.cards.begin())]);
          return;
        }
        // One pair per deletion whose card is chosen, in their order.
        for (int number : ClozeNumbers(field(f.first))) {
          const auto card = std::find(note.cards.begin(), note.cards.end(), number - 1);
          if (card == note.cards.end()) continue;
          string1 = RenderField(field(f.first), options.furigana, number).question;
          string2 = front.answer;
          if (!back.answer.empty()) string2 += (string2.empty() ? "" : kLineBreak) + back.answer;
          put(note.fields, picture.empty() ? front.image : picture,
              note.facts[static_cast<std::size_t>(card - note.cards.begin())]);
        }
      },
      problem);
  if (!good) return false;
  if (!typesWithout.empty()) {
    std::vector<std::string> names;
    for (const AnkiNoteType* type : typesWithout) names.push_back("\"" + type->name + "\" (" + Joined(type->fields) + ")");
    if (pairs == 0 && empty == 0) {
      problem = "--fields names fields that the chosen notes' note types lack; their fields are: " + Joined(names);
      return false;
    }
    notes.warnings.push_back({0, "the notes of the note types " + Joined(names) +
                                     " are left out: they lack a field --fields names"});
  }
  if (tooMany)
    notes.warnings.push_back({0, "the cards chosen give more than " + std::to_string(kMaxPairs) +
                                     " pairs; a pack holds the first " + std::to_string(kMaxPairs) +
                                     " (choose fewer with --deck or --tag)"});
  if (empty > 0)
    notes.warnings.push_back({0, std::to_string(empty) + (empty == 1 ? " card was" : " cards were") +
                                     " left out: String #1 or String #2 would be empty (a card of sound only?)"});
  return true;
}

bool AnkiPairs::Count(std::string& problem) { return collection_.Count(problem); }

void AnkiPairs::Describe(std::ostream& out) const {
  const AnkiSummary& s = summary();
  out << "package: " << generation()
      << (generation() == "collection.anki21b" ? " (the newest form, Anki 23.10 on)"
          : generation() == "collection.anki21" ? " (Anki 2.1)"
                                                : " (Anki 2.0)")
      << '\n';
  out << "notes: " << s.notes << ", cards: " << s.cards << " (" << s.suspended << " suspended, " << s.buried
      << " buried), media files: " << mediaCount() << '\n';
  std::vector<std::pair<std::string, std::size_t>> decks;
  for (const auto& [id, deck] : s.decks) decks.emplace_back(deck.name, deck.cards);
  std::sort(decks.begin(), decks.end());
  out << "decks (--deck NAME takes a deck with its subdecks):\n";
  for (const auto& [name, cards] : decks) out << "  " << name << ": " << cards << (cards == 1 ? " card\n" : " cards\n");
  out << "note types (--fields A,B takes their fields' names or numbers):\n";
  for (const auto& [id, type] : s.noteTypes)
    out << "  " << type.name << (type.cloze ? " (cloze)" : "") << ": " << type.notes
        << (type.notes == 1 ? " note" : " notes") << "; fields: " << Joined(type.fields) << '\n';
}

/*
 * Turns a note's two fields into the pairs its cards show, and makes readable words of picture
 * file names. MakeNotePairs takes plain text down a short path and HTML down a longer one that
 * also settles the picture; either ends in one pair, or in one for each cloze number. The pairs
 * are views into the caller's fields or into out.texts, so they hold only while both live and
 * until the next call with the same NotePairs, which writes over those texts.
 */
#include "material/note_pairs.h"

#include "pack/utf8.h"

namespace {

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

void MakeNotePairs(const NoteFields& note, NotePairs& out) {
  out.pairs.clear();
  out.picture.clear();
  out.pictureSide = 0;
  std::size_t used = 0;
  // Fills the strings left by earlier notes before adding new ones; used counts those this call
  // has taken. Strings past it may still hold an earlier note's text, but no pair points to them.
  const auto keep = [&](std::string text) -> std::string_view {
    if (used == out.texts.size()) out.texts.emplace_back();
    std::string& room = out.texts[used++];
    room = std::move(text);
    return room;
  };
  if (!note.html) {
    const FieldText front = note.clozes && note.first.find("{{c") != std::string_view::npos ? RenderClozes(note.first)
                                                                                             : FieldText{};
    if (!front.hasCloze) {
      out.pairs.push_back({0, note.first, note.second});
      return;
    }
    std::string answer = front.answer;
    if (!IsBlank(note.second)) answer += kLineBreak + std::string(note.second);
    const std::string_view string2 = keep(std::move(answer));
    // Deletions 1 and 2 give two pairs, each with its own question, while both share the one text
    // of string2.
    for (int number : ClozeNumbers(note.first))
      out.pairs.push_back({number, keep(RenderClozes(note.first, number).question), string2});
    return;
  }
  const FieldText front = RenderField(note.first, note.furigana);
  const FieldText back = RenderField(note.second, note.furigana);
  std::string_view string1 = keep(front.answer), string2 = keep(back.answer);
  // A side of only a picture shows the picture, and its name as its text.
  if (back.answer.empty() && !back.image.empty()) {
    out.pictureSide = 2;
    out.picture = back.image;
    string2 = keep(PictureWord(back.image));
  }
  // Comes after the back's check so that the front wins when both sides are only pictures:
  // pictureSide goes from 2 to 1, and string2 keeps the name of the back's picture.
  if (front.answer.empty() && !front.image.empty()) {
    out.pictureSide = 1;
    out.picture = front.image;
    string1 = keep(PictureWord(front.image));
  }
  if (out.pictureSide == 0)
    out.picture = !note.picture.empty() ? std::string(note.picture) : !front.image.empty() ? front.image : back.image;
  if (!note.clozes || !front.hasCloze) {
    out.pairs.push_back({0, string1, string2});
    return;
  }
  std::string answer = front.answer;
  if (!back.answer.empty()) answer += (answer.empty() ? "" : kLineBreak) + back.answer;
  string2 = out.pictureSide == 2 ? string2 : keep(std::move(answer));
  for (int number : ClozeNumbers(note.first))
    out.pairs.push_back({number, keep(RenderField(note.first, note.furigana, number).question), string2});
}

std::string PercentDecoded(const std::string& name) {
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (std::size_t k = 0; k < name.size(); ++k) {
    // An escape needs two hex digits after the sign, so "%4" at the end of a name stays as
    // written.
    if (name[k] == '%' && k + 2 < name.size() && hex(name[k + 1]) >= 0 && hex(name[k + 2]) >= 0) {
      out += static_cast<char>(hex(name[k + 1]) * 16 + hex(name[k + 2]));
      k += 2;
    } else {
      out += name[k];
    }
  }
  return FirstInvalidUtf8(out) ? name : out;
}

std::string PictureWord(std::string_view name) {
  // The folder and extension are cut before decoding, so an escaped slash or dot does not split
  // the name.
  const std::size_t folder = name.find_last_of("/\\");
  if (folder != std::string_view::npos) name.remove_prefix(folder + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string word = PercentDecoded(std::string(name));
  for (char& c : word)
    if (c == '_') c = ' ';
  return word;
}

std::string PictureSidesWarning(std::size_t count, std::string_view what, std::string_view example) {
  if (count == 0) return "";
  const std::string noun = std::string(what) + (count == 1 ? "" : "s");
  return std::to_string(count) + " " + noun + (count == 1 ? " has" : " have") +
         " only a picture on a side: the picture is the pair's picture, and its name the text of that side (\"" +
         PictureWord(example) + "\" for " + std::string(example) + ")";
}

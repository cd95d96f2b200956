#pragma once
// The pairs a note gives, as its cards show it: the one rule every reader
// of learners' material follows (a word list's row, plain text or HTML, and
// a deck's note). String #1 and String #2 come from two fields. A cloze
// deletion in String #1's field gives a pair per deletion number: String #1
// with that gap, String #2 with it filled and String #2's own field (the
// back's extra text) below it. Any other note gives one pair.
//
// The picture of HTML fields: a side that is only a picture gives it, and
// the pair still has text there, the picture's name as a learner reads it
// (sun.png: "sun"); else the picture the reader's own picture field gives;
// else the first <img> of String #1's field, then of String #2's.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "material/html_text.h"

struct NoteFields {
  std::string_view first, second;  // the fields String #1 and String #2 come from
  std::string_view picture;        // the picture the reader's picture field gives, or empty
  bool html = true;                // HTML fields; plain text has only its cloze deletions rendered
  bool clozes = true;              // cloze deletions in String #1's field give a pair each
  Furigana furigana = Furigana::both;
};

struct NotePair {
  int cloze = 0;  // the deletion number whose card this is; 0 for a note without
  std::string_view string1, string2;  // in the note's fields or in NotePairs' own texts
};

// A note's pairs; kept from note to note, so that their texts' room is
// reused.
struct NotePairs {
  std::vector<NotePair> pairs;
  std::string picture;  // empty for none
  // The side that was only a picture, 1 or 2 (1 when both were; 0: none);
  // its text is the picture's name.
  int pictureSide = 0;
  std::deque<std::string> texts;  // the rendered texts pairs point into (a deque: growing moves none)
};

// The pairs of a note into out (its pairs replaced). A pair may have an
// empty string; the reader decides what becomes of it.
void MakeNotePairs(const NoteFields& note, NotePairs& out);

// A name with its %XX escapes decoded, as an <img>'s source may write a
// file's name (space%20name.png, %C3%BCber.png); as it is when they do not
// decode to UTF-8.
std::string PercentDecoded(const std::string& name);

// A picture's file name as a learner reads it: without its folder and
// extension, escapes decoded, underscores as blanks ("img/red_sun.png":
// "red sun").
std::string PictureWord(std::string_view name);

// The warning for count notes (what: "card" or "row") with a side of only a
// picture (example: one of those pictures); empty for none.
std::string PictureSidesWarning(std::size_t count, std::string_view what, std::string_view example);

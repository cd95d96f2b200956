#pragma once
// The two records of a pack file: the header (key 1 of the header map) and a
// pair (key k of the pair map is pair number k).
//
// Each record is written once over its kind of text: PackText for a record
// in memory, TextSpan for the same fields where they lie in bytes (a file's,
// read without copying, or texts about to be written). Its fields in file
// order are listed once, in PackFields; reading, skipping and writing a
// record all follow that list (pack_format.cpp).
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "pack/pack_text.h"

// Where a string's characters lie: in a file's bytes, or in texts about to be
// written.
struct TextSpan {
  bool wide = false;
  std::uint64_t length = 0;             // bytes, or UTF-16 units when wide
  const unsigned char* body = nullptr;  // length bytes, or 2 * length when wide
};

// The header's display preferences: what the settings dialog and
// `tovik-pack set` change, and what a session follows.
template <class Text>
struct BasicPackPreferences {
  std::int16_t minTime1 = 0;
  std::int16_t minTime2 = 0;
  std::int16_t iterationsA = 0;
  std::int16_t iterationsB = 0;
  Text imageDisplay;    // "true" shows pair images
  Text imagePlacement;  // "inRunA", "inRunB" or "always"
};

template <class Text>
struct BasicPackHeader : BasicPackPreferences<Text> {
  Text titleLine;
  Text label1;
  Text label2;
  std::int16_t pairCount = 0;
};

template <class Text>
struct BasicPackPair {
  Text imageName;
  Text string1;
  Text string2;
};

using PackPreferences = BasicPackPreferences<PackText>;
using PackHeader = BasicPackHeader<PackText>;
using PackPair = BasicPackPair<PackText>;
using HeaderSpans = BasicPackHeader<TextSpan>;
using PairSpans = BasicPackPair<TextSpan>;

// A record's fields in file order, as member pointers: each a text or a
// signed 16-bit integer.
template <class Record>
struct PackFields;

template <class Text>
struct PackFields<BasicPackHeader<Text>> {
  using R = BasicPackHeader<Text>;
  static constexpr std::tuple list{&R::titleLine,    &R::label1,       &R::label2,
                                   &R::minTime1,     &R::minTime2,     &R::iterationsA,
                                   &R::iterationsB,  &R::imageDisplay, &R::imagePlacement,
                                   &R::pairCount};
};

template <class Text>
struct PackFields<BasicPackPair<Text>> {
  using R = BasicPackPair<Text>;
  static constexpr std::tuple list{&R::imageName, &R::string1, &R::string2};
};

// The same record over TextSpan: where a record's fields lie in bytes.
template <class Record>
struct SpansOfRecord;
template <template <class> class Record, class Text>
struct SpansOfRecord<Record<Text>> {
  using type = Record<TextSpan>;
};
template <class Record>
using SpansOf = typename SpansOfRecord<Record>::type;

// Calls visit on each field of the record (const or not) in file order for
// as long as it returns true; returns whether every call did.
template <class Record, class Visit>
constexpr bool ForEachPackField(Record& record, Visit&& visit) {
  return std::apply([&](auto... field) { return (visit(record.*field) && ...); },
                    PackFields<std::remove_const_t<Record>>::list);
}

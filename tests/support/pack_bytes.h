#pragma once
// Pack bytes for tests, written as text: hex bytes and 'quoted' characters,
// separated by blanks ("03 'cat'"), and the 72-byte two-pair example pack.
// PackBytes is the tests' own encoding, kept apart from pack/pack_format.cpp
// on purpose: the reader and writer are checked against it. (BuildPack, for
// tests that need a pack rather than check one, uses the product's writer.)
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

inline Bytes PackBytes(std::string_view layout) {
  Bytes out;
  std::size_t i = 0;
  while (i < layout.size()) {
    if (layout[i] == ' ') {
      ++i;
    } else if (layout[i] == '\'') {
      std::size_t end = layout.find('\'', i + 1);
      out.insert(out.end(), layout.begin() + static_cast<std::ptrdiff_t>(i + 1), layout.begin() + static_cast<std::ptrdiff_t>(end));
      i = end + 1;
    } else {
      out.push_back(static_cast<unsigned char>(std::stoi(std::string(layout.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

// Header map: key 1, title "", labels English/French, times 3 and 5,
// iterations 2 and 0, "true", "inRunA", 2 pairs. Pair map: 1 = cat/chat
// without image, 2 = dog/chien with image "dog".
inline constexpr const char* kTwoPairPack =
    "01 00  01 00  00  07 'English'  06 'French'  03 00  05 00  02 00  00 00  04 'true'  06 'inRunA'  02 00"
    "  02 00  01 00 00 03 'cat' 04 'chat'  02 00 03 'dog' 03 'dog' 05 'chien'";

inline std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A pack file with the given entries, each map in its write order.
#include "pack/pack_format.h"

struct PackEntries {
  std::vector<std::pair<int, PackHeader>> headers;
  std::vector<std::pair<int, PackPair>> pairs;
};

inline Bytes BuildPack(const PackEntries& entries) {
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  for (const auto& [key, header] : entries.headers) headers.Set(static_cast<std::int16_t>(key), header);
  for (const auto& [key, pair] : entries.pairs) pairs.Set(static_cast<std::int16_t>(key), pair);
  return WritePackMaps(headers, pairs);
}

inline PackHeader HeaderWithPairs(int pairCount) {
  PackHeader header;
  header.titleLine = "Title";
  header.label1 = "English";
  header.label2 = "French";
  header.minTime1 = 3;
  header.minTime2 = 5;
  header.iterationsA = 2;
  header.iterationsB = 1;
  header.imageDisplay = "true";
  header.imagePlacement = "inRunA";
  header.pairCount = static_cast<std::int16_t>(pairCount);
  return header;
}

// Pairs numbered from..to, String #1 "one k", String #2 "two k".
inline std::vector<std::pair<int, PackPair>> NumberedPairs(int from, int to) {
  std::vector<std::pair<int, PackPair>> pairs;
  for (int k = from; k <= to; ++k)
    pairs.push_back({k, PackPair{"", PackText("one " + std::to_string(k)), PackText("two " + std::to_string(k))}});
  return pairs;
}

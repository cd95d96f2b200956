#pragma once
// Zip archives put together byte by byte, as the format lays them out, for
// tests that read packages and workbooks: entries stored or deflated, and a
// directory that may state a false size.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zip_bytes {

inline void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Entry {
  std::string name, data;
  bool deflate = false;
  std::uint32_t claimedSize = 0;  // the size the directory states; 0: the true one
};

// A zip of the entries, stored or deflated (raw deflate, method 8).
inline std::string Zip(const std::vector<Entry>& entries) {
  std::string out, directory;
  for (const Entry& e : entries) {
    std::string packed = e.data;
    if (e.deflate) {
      z_stream z{};
      deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
      packed.resize(deflateBound(&z, e.data.size()));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.data.data()));
      z.avail_in = static_cast<uInt>(e.data.size());
      z.next_out = reinterpret_cast<Bytef*>(packed.data());
      z.avail_out = static_cast<uInt>(packed.size());
      deflate(&z, Z_FINISH);
      packed.resize(z.total_out);
      deflateEnd(&z);
    }
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    const std::uint32_t size = e.claimedSize ? e.claimedSize : static_cast<std::uint32_t>(e.data.size());
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const auto header = [&](std::string& h, bool central) {
      Put32(h, central ? 0x02014b50 : 0x04034b50);
      if (central) Put16(h, 20);
      Put16(h, 20);
      Put16(h, 0);
      Put16(h, e.deflate ? 8 : 0);
      Put32(h, 0);
      Put32(h, crc);
      Put32(h, static_cast<std::uint32_t>(packed.size()));
      Put32(h, size);
      Put16(h, static_cast<std::uint32_t>(e.name.size()));
      Put16(h, 0);
      if (central) {
        Put16(h, 0);
        Put16(h, 0);
        Put16(h, 0);
        Put32(h, 0);
        Put32(h, offset);
      }
      h += e.name;
    };
    header(out, false);
    out += packed;
    header(directory, true);
  }
  const std::uint32_t start = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put32(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, start);
  Put16(out, 0);
  return out;
}

}  // namespace zip_bytes

using zip_bytes::Entry;
using zip_bytes::Zip;

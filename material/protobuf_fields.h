#pragma once
// The wire form of protobuf messages, as far as a package's small messages
// (the media map, a note type's kind) need it: a field's number with its
// varint or its length-delimited bytes; fixed-size fields are stepped over.
#include <cstdint>
#include <string_view>

// One field; TakeField is false when the bytes are not a message.
struct ProtoField {
  std::uint32_t number = 0;
  std::uint64_t varint = 0;
  std::string_view bytes;
  bool delimited = false;
};

inline bool TakeVarint(std::string_view& data, std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (data.empty()) return false;
    const auto b = static_cast<unsigned char>(data.front());
    data.remove_prefix(1);
    value |= std::uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

inline bool TakeField(std::string_view& data, ProtoField& field) {
  std::uint64_t key;
  if (!TakeVarint(data, key)) return false;
  field = ProtoField{};
  field.number = static_cast<std::uint32_t>(key >> 3);
  switch (key & 7) {
    case 0: return TakeVarint(data, field.varint);
    case 1:
      if (data.size() < 8) return false;
      data.remove_prefix(8);
      return true;
    case 5:
      if (data.size() < 4) return false;
      data.remove_prefix(4);
      return true;
    case 2: {
      std::uint64_t length;
      if (!TakeVarint(data, length) || length > data.size()) return false;
      field.bytes = data.substr(0, length);
      field.delimited = true;
      data.remove_prefix(length);
      return true;
    }
    default: return false;
  }
}


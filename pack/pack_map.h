#pragma once
// A pack map: records under signed 16-bit keys, as a pack file holds them.
// Storing under a key that is already present replaces its record but keeps
// the key's place. Look-ups go through a small open-addressing index; the
// order a file writes the entries in (a hash table of 17 buckets, each
// bucket's most recent entry first) is worked out only when writing.
//
// A map read from a file keeps the file's bytes (a map built with
// SetEncoded, bytes of its own) and decodes a record when it is first looked
// up: reading checks every field but builds no text, so a
// session's start costs little more than reading the file. Records that were
// never looked up are written back straight from those bytes. Look-ups fill
// the decoded records in place, so a map is for one thread at a time.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "pack/pack_records.h"

// Bucket of a key in the 17-bucket write order.
inline std::uint32_t PackBucketOf(std::int16_t key) {
  return (static_cast<std::uint32_t>(static_cast<std::int32_t>(key)) >> 4) % 17u;
}

// Decodes one record from the start of bytes that were checked to hold it
// whole; encodes one given as spans at the end of out (pack_format.cpp).
template <class Record>
void DecodePackRecord(std::span<const unsigned char> bytes, Record& record);
template <class Spans>
void EncodePackRecord(const Spans& record, std::vector<unsigned char>& out);

template <class Record>
class PackMap {
 public:
  struct Entry {
    std::int16_t key;
    std::int32_t record;  // index of the decoded record, or -1 while it lies only in the file
    std::size_t offset;   // where it starts in the file's bytes, while undecoded
  };

  // Stores the record under the key; returns the stored record.
  Record& Set(std::int16_t key, Record record) {
    std::int32_t index = IndexOrAdd(key);
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (entry.record >= 0) return records_[static_cast<std::size_t>(entry.record)] = std::move(record);
    entry.record = static_cast<std::int32_t>(records_.size());
    return records_.emplace_back(std::move(record));
  }

  const Record* Find(std::int16_t key) const {
    std::int32_t index = IndexOf(key);
    return index < 0 ? nullptr : &RecordAt(static_cast<std::size_t>(index));
  }
  Record* Find(std::int16_t key) { return const_cast<Record*>(static_cast<const PackMap*>(this)->Find(key)); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Room for n entries, so that reading a map does not grow it step by step,
  // and for encodedBytes of records stored by SetEncoded.
  void reserve(std::size_t n, std::size_t encodedBytes = 0) {
    if (encodedBytes != 0) OwnSource().reserve(encodedBytes);
    entries_.reserve(n);
    std::size_t slots = 16;
    while (slots < n * 2) slots *= 2;
    if (slots > slots_.size()) Rehash(slots);
  }

  // The entries in the order their keys were first stored.
  const std::vector<Entry>& entries() const { return entries_; }

  // The record of entries()[index], decoded from the file's bytes if need be.
  const Record& RecordAt(std::size_t index) const {
    Entry& entry = entries_[index];
    if (entry.record < 0) {
      DecodePackRecord(std::span<const unsigned char>(*source_).subspan(entry.offset), records_.emplace_back());
      entry.record = static_cast<std::int32_t>(records_.size() - 1);
    }
    return records_[static_cast<std::size_t>(entry.record)];
  }

  // The file's bytes that undecoded records lie in.
  std::span<const unsigned char> source() const {
    return source_ ? std::span<const unsigned char>(*source_) : std::span<const unsigned char>();
  }

  // Reading: the file's bytes, then each record found in them, by offset. A
  // key read again takes the later record (a map being read has decoded none).
  void SetSource(std::shared_ptr<const std::vector<unsigned char>> source) { source_ = std::move(source); }
  void SetFromSource(std::int16_t key, std::size_t offset) {
    std::int32_t index = IndexOrAdd(key);
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    entry.record = -1;
    entry.offset = offset;
  }

  // Building: stores under the key a record given as its texts where they
  // lie, encoded at once into bytes the map keeps, so that it is kept as a
  // read file's record is, and written by copying those bytes.
  void SetEncoded(std::int16_t key, const SpansOf<Record>& record) {
    std::vector<unsigned char>& bytes = OwnSource();
    const std::size_t offset = bytes.size();
    EncodePackRecord(record, bytes);
    SetFromSource(key, offset);
  }

  // Positions in entries() in the order a pack file writes them: buckets
  // 0 to 16 in turn, and within a bucket the most recently stored key first.
  std::vector<std::size_t> WriteOrder() const {
    std::size_t start[18] = {};
    for (const Entry& e : entries_) ++start[PackBucketOf(e.key) + 1];
    for (int b = 1; b <= 17; ++b) start[b] += start[b - 1];
    std::vector<std::size_t> order(entries_.size());
    for (std::size_t i = entries_.size(); i-- > 0;) order[start[PackBucketOf(entries_[i].key)]++] = i;
    return order;
  }

 private:
  // The slot holding the key, or the empty slot where it would go.
  std::size_t SlotOf(std::int16_t key) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t slot = (static_cast<std::uint16_t>(key) * 40503u) & mask;
    while (slots_[slot] >= 0 && entries_[static_cast<std::size_t>(slots_[slot])].key != key) slot = (slot + 1) & mask;
    return slot;
  }

  std::int32_t IndexOf(std::int16_t key) const { return slots_.empty() ? -1 : slots_[SlotOf(key)]; }

  // The entry of the key, a new one at the end if it has none.
  std::int32_t IndexOrAdd(std::int16_t key) {
    std::size_t slot = 0;
    if (!slots_.empty()) {
      slot = SlotOf(key);
      if (slots_[slot] >= 0) return slots_[slot];
    }
    if ((entries_.size() + 1) * 2 > slots_.size()) {
      Rehash(slots_.empty() ? 16 : slots_.size() * 2);
      slot = SlotOf(key);
    }
    auto index = static_cast<std::int32_t>(entries_.size());
    slots_[slot] = index;
    entries_.push_back(Entry{key, -1, 0});
    return index;
  }

  // Bytes that SetEncoded may add to: the source, copied first unless the
  // map made it itself (offsets into it stay valid either way).
  std::vector<unsigned char>& OwnSource() {
    if (!encoded_ || encoded_ != source_) {
      encoded_ = source_ ? std::make_shared<std::vector<unsigned char>>(*source_)
                         : std::make_shared<std::vector<unsigned char>>();
      source_ = encoded_;
    }
    return *encoded_;
  }

  void Rehash(std::size_t slots) {
    slots_.assign(slots, -1);
    for (std::size_t i = 0; i < entries_.size(); ++i) slots_[SlotOf(entries_[i].key)] = static_cast<std::int32_t>(i);
  }

  mutable std::vector<Entry> entries_;
  std::vector<std::int32_t> slots_;  // index into entries_, -1 when empty; size a power of two
  std::shared_ptr<const std::vector<unsigned char>> source_;
  std::shared_ptr<std::vector<unsigned char>> encoded_;  // source_ once SetEncoded has added to it
  mutable std::deque<Record> records_;  // decoded and stored records; a deque keeps their addresses
};

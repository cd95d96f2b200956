#pragma once
// A pack written as its pairs are made, without holding them all: each
// pair's record is encoded at once and kept in a file of the run's own (the
// spool), a block of records in memory at a time; the pack's bytes are then
// made from the header and the spool, in the order a pack file lists its
// entries, and given to a writer a piece at a time. They are the bytes
// CPackDoc::Write gives for the same header and pairs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pack/pack_doc.h"
#include "platform/files.h"

class PackStream {
 public:
  // The spool is made at spoolPath, in a folder of the run's own, when the
  // first pair comes; the caller removes it (with its folder).
  PackStream(FileSystem& files, std::string spoolPath) : files_(files), spoolPath_(std::move(spoolPath)) {}

  // Pair number pairs() + 1. A pair that names a picture is kept in
  // pictured() too, where its name may still change before the pack is
  // written. Once a pair could not be kept, the later ones are dropped and
  // failure() says why.
  void Add(const PairSpans& pair);
  std::size_t pairs() const { return pairs_; }
  FileCause failure() const { return failure_; }
  CPackDoc& pictured() { return pictured_; }

  // Ends the spool and opens it to be read; the pack can be written once
  // this has succeeded.
  FileCause Finish();
  // The pack's bytes, the header map holding header under key 1 and then
  // the pair map, given to put in pieces.
  FileCause Write(const PackHeader& header, const PieceSink& put);
  // Each pair as the pack holds it, in the order of their numbers.
  FileCause ForEachPair(const std::function<void(const PairSpans&)>& visit);

 private:
  // Records of keys 16m to 16m + 15 (key 0 is no pair), where they lie in
  // block_ after Load(m).
  FileCause Load(std::size_t m);
  // The record of key, from the last block loaded or from pictured().
  std::span<const unsigned char> RecordOf(std::int16_t key);
  FileCause FlushSpool();

  FileSystem& files_;
  std::string spoolPath_;
  std::unique_ptr<FileInPieces> spool_;
  std::unique_ptr<FileInParts> reader_;
  Bytes pending_;                       // encoded, not yet in the spool
  std::vector<std::uint64_t> blocks_;   // where each block of sixteen keys starts in the spool
  std::uint64_t spoolSize_ = 0;
  std::size_t pairs_ = 0;
  FileCause failure_ = FileCause::none;
  CPackDoc pictured_;
  Bytes block_;                             // the block loaded
  std::vector<std::size_t> recordStarts_;   // each record's start in block_, and the end
  std::int16_t firstKey_ = 0;               // the key of block_'s first record
  Bytes scratch_;                           // a pictured pair's record
};

#pragma once
// A pack written as its pairs are made, without holding them all: each
// pair's record is encoded at once and kept in a file of the run's own (the
// spool), a few small chunks of records in memory at a time; the pack's
// bytes are then made from the header and the spool, in the order a pack
// file lists its entries, and given to a writer a piece at a time. They are
// the bytes CPackDoc::Write gives for the same header and pairs.
//
// A pack file lists its pairs bucket by bucket (seventeen, by key / 16), each
// bucket's latest key first; the spool keeps each bucket's records in chunks
// of their own, so that the pack's write reads each chunk once, whole, and
// gives its records from the last.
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
  // The spool is made at spoolPath, in a folder of the run's own, once the
  // records pass keepInMemory bytes (they stay in memory until then, as a
  // small pack's need not be written twice); the caller removes it (with
  // its folder).
  PackStream(FileSystem& files, std::string spoolPath, std::size_t keepInMemory = 0)
      : files_(files), spoolPath_(std::move(spoolPath)), keepInMemory_(keepInMemory) {}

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
  // A run of one bucket's records, in the order of their keys.
  struct Chunk {
    std::uint64_t offset;
    std::size_t size;
    std::int16_t firstKey;
    std::size_t serial;  // its place among the chunks: in memory, memory_[serial]
  };
  // A chunk read: its bytes, where each of its records starts (and the
  // end), and their keys.
  struct Loaded {
    Bytes bytes;
    std::vector<std::size_t> starts;
    std::vector<std::int16_t> keys;
  };
  FileCause Load(const Chunk& chunk, Loaded& into);
  FileCause ToSpool(Bytes& chunk);
  // Record i of a chunk read, or its pair's in pictured().
  std::span<const unsigned char> RecordOf(const Loaded& chunk, std::size_t i);
  void FlushChunk(std::size_t bucket);

  FileSystem& files_;
  std::string spoolPath_;
  std::size_t keepInMemory_;
  std::vector<Bytes> memory_;  // the chunks while they are kept in memory, in order
  std::size_t chunkCount_ = 0;
  std::unique_ptr<FileInPieces> spool_;
  std::unique_ptr<FileInParts> reader_;
  Bytes pending_[17];                    // each bucket's records not yet in the spool
  std::int16_t pendingFirst_[17] = {};   // the key of each's first
  std::vector<Chunk> chunks_[17];        // each bucket's chunks in the spool
  std::uint64_t spoolSize_ = 0;
  std::size_t pairs_ = 0;
  FileCause failure_ = FileCause::none;
  CPackDoc pictured_;
  Bytes scratch_;  // a pictured pair's record
};

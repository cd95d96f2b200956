#include "pack/pack_stream.h"

#include <algorithm>

#include "pack/pack_format.h"

namespace {

// A bucket's records go to the spool in chunks of about this size, and the
// pack to its writer in pieces of about this size.
constexpr std::size_t kChunk = 8 << 10;
constexpr std::size_t kPiece = 1 << 16;

// The bucket's next key after key: the keys of a bucket come in runs of
// sixteen, seventeen runs apart.
std::int16_t NextInBucket(std::int16_t key) {
  return static_cast<std::int16_t>((key & 15) == 15 ? key + 1 + 16 * 16 : key + 1);
}

// The size of the pair's record at the start of bytes when its three texts
// have one-byte prefixes, as most have; 0 for any other.
std::size_t ShortRecordSize(std::span<const unsigned char> bytes) {
  std::size_t at = 0;
  for (int text = 0; text < 3; ++text) {
    if (at >= bytes.size() || bytes[at] == 0xFF) return 0;
    at += 1 + bytes[at];
  }
  return at <= bytes.size() ? at : 0;
}

}  // namespace

void PackStream::Add(const PairSpans& pair) {
  if (failure_ != FileCause::none) return;
  const auto key = static_cast<std::int16_t>(++pairs_);
  const std::size_t bucket = PackBucketOf(key);
  Bytes& pending = pending_[bucket];
  if (pending.empty()) {
    pendingFirst_[bucket] = key;
    pending.reserve(kChunk + kChunk / 2);
  }
  EncodePackRecord(pair, pending);
  if (pair.imageName.length != 0) pictured_.m_pairMap.SetEncoded(key, pair);
  if (pending.size() >= kChunk) FlushChunk(bucket);
}

void PackStream::FlushChunk(std::size_t bucket) {
  Bytes& pending = pending_[bucket];
  if (pending.empty() || failure_ != FileCause::none) return;
  chunks_[bucket].push_back({spoolSize_, pending.size(), pendingFirst_[bucket], chunkCount_++});
  spoolSize_ += pending.size();
  if (!spool_ && spoolSize_ <= keepInMemory_) {
    memory_.emplace_back().swap(pending);
    memory_.back().shrink_to_fit();
    pending.reserve(kChunk + kChunk / 2);
    return;
  }
  failure_ = ToSpool(pending);
  pending.clear();
  // A large record leaves no large buffer behind it.
  if (pending.capacity() > 4 * kChunk) Bytes().swap(pending);
}

FileCause PackStream::ToSpool(Bytes& chunk) {
  if (!spool_) {
    FileCause cause = FileCause::none;
    spool_ = files_.CreateInPieces(spoolPath_, cause);
    if (!spool_) return cause == FileCause::none ? FileCause::generic : cause;
    // What was kept in memory goes first, and is then let go.
    for (const Bytes& kept : memory_)
      if (cause == FileCause::none) cause = spool_->Write(kept.data(), kept.size());
    std::vector<Bytes>().swap(memory_);
    if (cause != FileCause::none) return cause;
  }
  return spool_->Write(chunk.data(), chunk.size());
}

FileCause PackStream::Finish() {
  if (failure_ != FileCause::none) return failure_;
  for (std::size_t bucket = 0; bucket < 17; ++bucket) {
    FlushChunk(bucket);
    Bytes().swap(pending_[bucket]);
  }
  if (!spool_) return failure_;  // every record is in memory
  if (failure_ == FileCause::none) failure_ = spool_->Finish();
  spool_.reset();
  if (failure_ == FileCause::none) {
    reader_ = files_.OpenInParts(spoolPath_, failure_);
    if (!reader_ && failure_ == FileCause::none) failure_ = FileCause::generic;
    if (reader_ && reader_->Size() != spoolSize_) failure_ = FileCause::endOfFile;
  }
  return failure_;
}

FileCause PackStream::Load(const Chunk& chunk, Loaded& into) {
  if (!reader_) into.bytes = memory_[chunk.serial];
  into.bytes.resize(chunk.size);
  for (std::size_t done = reader_ ? 0 : into.bytes.size(); done < into.bytes.size();) {
    std::size_t got = 0;
    const FileCause cause =
        reader_->ReadAt(chunk.offset + done, into.bytes.data() + done, into.bytes.size() - done, got);
    if (cause != FileCause::none) return cause;
    if (got == 0) return FileCause::endOfFile;
    done += got;
  }
  // Each record's end, found by stepping over it; the spool holds what Add
  // wrote.
  into.starts.assign(1, 0);
  into.keys.clear();
  const std::span<const unsigned char> bytes = into.bytes;
  auto key = chunk.firstKey;
  for (std::size_t at = 0; at < bytes.size(); key = NextInBucket(key)) {
    std::size_t size = ShortRecordSize(bytes.subspan(at));
    if (size == 0) {
      PackReader reader(bytes.subspan(at));
      if (!reader.SkipRecord<PackPair>()) return FileCause::invalidFile;
      size = reader.offset();
    }
    at += size;
    into.starts.push_back(at);
    into.keys.push_back(key);
  }
  return FileCause::none;
}

std::span<const unsigned char> PackStream::RecordOf(const Loaded& chunk, std::size_t i) {
  const std::size_t start = chunk.starts[i];
  // A record naming no picture begins with its empty name.
  if (chunk.bytes[start] != 0) {
    if (const PackPair* pair = pictured_.FindPair(chunk.keys[i])) {
      scratch_.clear();
      PackWriter(scratch_).WriteRecord(*pair);
      return scratch_;
    }
  }
  return std::span<const unsigned char>(chunk.bytes).subspan(start, chunk.starts[i + 1] - start);
}

FileCause PackStream::Write(const PackHeader& header, const PieceSink& put) {
  if (failure_ != FileCause::none) return failure_;
  Bytes out;
  out.reserve(kPiece + kPiece / 2);
  PackWriter writer(out);
  bool refused = false;
  const auto flush = [&](bool always) {
    if (refused || (out.size() < kPiece && !always)) return;
    if (!out.empty() && !put(out.data(), out.size())) refused = true;
    out.clear();
  };
  writer.WriteCount(1);
  writer.WriteInt16(1);
  writer.WriteRecord(header);
  writer.WriteCount(static_cast<std::uint32_t>(pairs_));
  // Each bucket's latest key first: its chunks from the last, each from its
  // last record.
  Loaded chunk;
  for (std::size_t bucket = 0; bucket < 17 && !refused; ++bucket) {
    for (auto at = chunks_[bucket].rbegin(); at != chunks_[bucket].rend() && !refused; ++at) {
      if (const FileCause cause = Load(*at, chunk); cause != FileCause::none) return failure_ = cause;
      for (std::size_t i = chunk.keys.size(); i-- > 0 && !refused;) {
        writer.WriteEntry(chunk.keys[i], RecordOf(chunk, i));
        flush(false);
      }
    }
  }
  flush(true);
  return refused ? FileCause::generic : FileCause::none;
}

FileCause PackStream::ForEachPair(const std::function<void(const PairSpans&)>& visit) {
  if (failure_ != FileCause::none) return failure_;
  // Key by key, from each bucket's chunks in turn: a chunk of each loaded.
  Loaded chunks[17];
  std::size_t next[17] = {};   // each bucket's next chunk to load
  std::size_t given[17] = {};  // the records of its loaded chunk given
  for (std::size_t number = 1; number <= pairs_; ++number) {
    const auto key = static_cast<std::int16_t>(number);
    const std::size_t bucket = PackBucketOf(key);
    Loaded& chunk = chunks[bucket];
    if (given[bucket] == chunk.keys.size()) {
      if (next[bucket] >= chunks_[bucket].size()) return failure_ = FileCause::invalidFile;
      if (const FileCause cause = Load(chunks_[bucket][next[bucket]++], chunk); cause != FileCause::none)
        return failure_ = cause;
      given[bucket] = 0;
    }
    const std::size_t i = given[bucket]++;
    if (chunk.keys[i] != key) return failure_ = FileCause::invalidFile;
    PackReader reader(RecordOf(chunk, i));
    PairSpans spans;
    if (!reader.ReadRecord(spans)) return failure_ = FileCause::invalidFile;
    visit(spans);
  }
  return FileCause::none;
}

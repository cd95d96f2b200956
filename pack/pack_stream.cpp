#include "pack/pack_stream.h"

#include <algorithm>

#include "pack/pack_format.h"

namespace {

// The spool is written, and the pack given to its writer, in pieces of
// about this size.
constexpr std::size_t kPiece = 1 << 16;
constexpr std::size_t kKeysPerBlock = 16;  // a block's keys share their write bucket

}  // namespace

void PackStream::Add(const PairSpans& pair) {
  if (failure_ != FileCause::none) return;
  if (!spool_) {
    spool_ = files_.CreateInPieces(spoolPath_, failure_);
    if (!spool_) {
      if (failure_ == FileCause::none) failure_ = FileCause::generic;
      return;
    }
  }
  const auto key = static_cast<std::int16_t>(++pairs_);
  if (static_cast<std::size_t>(key) / kKeysPerBlock == blocks_.size()) blocks_.push_back(spoolSize_ + pending_.size());
  EncodePackRecord(pair, pending_);
  if (pair.imageName.length != 0) pictured_.m_pairMap.SetEncoded(key, pair);
  if (pending_.size() >= kPiece) failure_ = FlushSpool();
}

FileCause PackStream::FlushSpool() {
  if (pending_.empty()) return FileCause::none;
  const FileCause cause = spool_->Write(pending_.data(), pending_.size());
  spoolSize_ += pending_.size();
  pending_.clear();
  return cause;
}

FileCause PackStream::Finish() {
  if (failure_ != FileCause::none || !spool_) return failure_;
  failure_ = FlushSpool();
  if (failure_ == FileCause::none) failure_ = spool_->Finish();
  spool_.reset();
  Bytes().swap(pending_);
  if (failure_ == FileCause::none) {
    reader_ = files_.OpenInParts(spoolPath_, failure_);
    if (!reader_ && failure_ == FileCause::none) failure_ = FileCause::generic;
    if (reader_ && reader_->Size() != spoolSize_) failure_ = FileCause::endOfFile;
  }
  return failure_;
}

FileCause PackStream::Load(std::size_t m) {
  const std::uint64_t start = blocks_[m];
  const std::uint64_t end = m + 1 < blocks_.size() ? blocks_[m + 1] : spoolSize_;
  block_.resize(static_cast<std::size_t>(end - start));
  for (std::size_t done = 0; done < block_.size();) {
    std::size_t got = 0;
    const FileCause cause = reader_->ReadAt(start + done, block_.data() + done, block_.size() - done, got);
    if (cause != FileCause::none) return cause;
    if (got == 0) return FileCause::endOfFile;
    done += got;
  }
  // Each record's end, found by reading it; the spool holds what Add wrote.
  recordStarts_.assign(1, 0);
  PackReader reader(block_);
  while (reader.remaining() > 0) {
    if (!reader.SkipRecord<PackPair>()) return FileCause::invalidFile;
    recordStarts_.push_back(reader.offset());
  }
  firstKey_ = static_cast<std::int16_t>(std::max<std::size_t>(m * kKeysPerBlock, 1));
  const std::size_t keys = std::min(pairs_, m * kKeysPerBlock + kKeysPerBlock - 1) + 1 - firstKey_;
  return recordStarts_.size() == keys + 1 ? FileCause::none : FileCause::invalidFile;
}

std::span<const unsigned char> PackStream::RecordOf(std::int16_t key) {
  if (const PackPair* pair = pictured_.FindPair(key)) {
    scratch_.clear();
    PackWriter(scratch_).WriteRecord(*pair);
    return scratch_;
  }
  const auto index = static_cast<std::size_t>(key - firstKey_);
  return std::span<const unsigned char>(block_).subspan(recordStarts_[index],
                                                        recordStarts_[index + 1] - recordStarts_[index]);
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
  // A pack file lists its pairs bucket by bucket, each bucket's latest key
  // first: the blocks of a bucket from the last, each from its last key.
  const std::size_t blockCount = pairs_ / kKeysPerBlock + 1;
  for (std::size_t bucket = 0; bucket < 17 && !refused; ++bucket) {
    for (std::size_t m = blockCount; m-- > 0 && !refused;) {
      if (PackBucketOf(static_cast<std::int16_t>(m * kKeysPerBlock)) != bucket) continue;
      if (m == 0 && pairs_ == 0) continue;
      if (const FileCause cause = Load(m); cause != FileCause::none) return failure_ = cause;
      const std::size_t last = std::min(pairs_, m * kKeysPerBlock + kKeysPerBlock - 1);
      for (std::size_t key = last; key >= static_cast<std::size_t>(firstKey_); --key) {
        writer.WriteEntry(static_cast<std::int16_t>(key), RecordOf(static_cast<std::int16_t>(key)));
        flush(false);
      }
    }
  }
  flush(true);
  return refused ? FileCause::generic : FileCause::none;
}

FileCause PackStream::ForEachPair(const std::function<void(const PairSpans&)>& visit) {
  if (failure_ != FileCause::none) return failure_;
  if (pairs_ == 0) return FileCause::none;
  for (std::size_t m = 0; m < blocks_.size(); ++m) {
    if (const FileCause cause = Load(m); cause != FileCause::none) return failure_ = cause;
    for (std::size_t key = firstKey_; key < firstKey_ + recordStarts_.size() - 1; ++key) {
      PackReader reader(RecordOf(static_cast<std::int16_t>(key)));
      PairSpans spans;
      if (!reader.ReadRecord(spans)) return failure_ = FileCause::invalidFile;
      visit(spans);
    }
  }
  return FileCause::none;
}

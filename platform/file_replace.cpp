// The rewrite's order of steps, the same on every system, over the system's
// calls (file_replace_system.h); and the temporary files' names.
#include "platform/file_replace.h"

#include <algorithm>
#include <span>

#include "platform/file_replace_system.h"

namespace {

constexpr std::size_t kWriteChunk = 1 << 16;

// The temporary files beside the system's file that no running rewrite
// holds (what killed rewrites left): removed, or their names listed.
std::vector<std::string> Leftovers(RewriteSystem& system, bool remove) {
  std::vector<std::string> found;
  const std::u16string file = system.FileName();
  for (const std::u16string& name : system.NamesBeside()) {
    if (!IsTemporaryNameFor(name, file)) continue;
    if (remove) system.RemoveUnheld(name);
    else if (system.Unheld(name)) found.push_back(system.Utf8Name(name));
  }
  std::sort(found.begin(), found.end());
  return found;
}

class Rewrite {
 public:
  Rewrite(RewriteSystem& system, const RewriteFault& fault, RewriteMode mode)
      : system_(system), fault_(fault), mode_(mode) {}

  WriteOutcome Run(const ContentWriter& content) {
    WriteOutcome outcome;
    RewriteSystem::Opened opened = RewriteSystem::Opened::failed;
    if (!Step(RewriteStep::openFile, [&] {
          opened = system_.Open(mode_ == RewriteMode::wholeFile);
          return opened != RewriteSystem::Opened::failed;
        })) {
      outcome.openCause = system_.Cause();
      return outcome;
    }
    const bool exists = opened == RewriteSystem::Opened::file;
    Bytes old;
    unsigned links = 1;
    if (exists) {
      if (!system_.LinkCount(links)) return Failed(outcome);
      if (mode_ == RewriteMode::overlay && !Read(old)) return Failed(outcome);
    }
    Leftovers(system_, true);
    // More than one link: a new file would leave the others on the old content.
    if (exists && links > 1) return InPlace(outcome, content, old);
    bool closedFolder = false;
    if (!Step(RewriteStep::createTemp, [&] { return system_.CreateTemp(closedFolder); })) {
      // A folder that takes no new file still lets the file be written.
      if (exists && closedFolder) return InPlace(outcome, content, old);
      return Failed(outcome);
    }
    // The content, then the old bytes past its end, written from where they
    // lie: a pack's bytes are not copied again to be written.
    std::size_t size = 0;
    if (!Put(RewriteStep::writeTemp, content, size)) return Failed(outcome);
    const std::span<const unsigned char> rest =
        old.size() > size ? std::span<const unsigned char>(old).subspan(size) : std::span<const unsigned char>();
    if (!WriteAll(RewriteStep::writeTemp, rest, size) ||
        !Step(RewriteStep::flushTemp, [&] { return system_.FlushTemp(); }))
      return Failed(outcome);
    if (exists && !Step(RewriteStep::keepAttributes, [&] { return system_.KeepAttributesOpen(); }))
      return Failed(outcome);
    if (!Step(RewriteStep::closeTemp, [&] { return system_.CloseTemp(); })) return Failed(outcome);
    if (exists && !Step(RewriteStep::keepAttributes, [&] { return system_.KeepAttributesClosed(); }))
      return Failed(outcome);
    if (!Step(RewriteStep::replace, [&] { return system_.Replace(); })) return Failed(outcome);
    return outcome;
  }

 private:
  // Runs a system call unless the fault says to fail it; true when it worked.
  template <class Call>
  bool Step(RewriteStep step, Call call) {
    if (fault_ && fault_(step)) {
      system_.Fail();
      return false;
    }
    return call();
  }

  WriteOutcome& Failed(WriteOutcome& outcome) {
    outcome.writeCause = Cause();
    return outcome;
  }

  // Why the last step failed: the content's own cause when it stopped.
  FileCause Cause() const { return contentCause_ != FileCause::none ? contentCause_ : system_.Cause(); }

  // Writes the content as it is made, from the start of the temporary file
  // or of the file itself; size is how much was written.
  bool Put(RewriteStep step, const ContentWriter& content, std::size_t& size) {
    size = 0;
    bool refused = false;  // a write of ours failed, rather than the content
    const FileCause made = content([&](const unsigned char* data, std::size_t count) {
      if (!WriteAll(step, std::span<const unsigned char>(data, count), size)) {
        refused = true;
        return false;
      }
      size += count;
      return true;
    });
    if (refused) return false;
    contentCause_ = made;
    return made == FileCause::none;
  }

  bool Read(Bytes& out) {
    return Step(RewriteStep::readFile, [&] { return system_.ReadFile(out); });
  }

  // Writes bytes to the temporary file or the file itself from offset start;
  // each write a step (of its own when step is set).
  bool WriteAll(RewriteStep step, std::span<const unsigned char> bytes, std::size_t start = 0) {
    const bool toTemp = step == RewriteStep::writeTemp;
    for (std::size_t done = 0; done < bytes.size();) {
      const std::size_t chunk = std::min(bytes.size() - done, kWriteChunk);
      std::size_t wrote = 0;
      if (!Step(step, [&] {
            return (toTemp ? system_.WriteTemp(start + done, bytes.data() + done, chunk, wrote)
                           : system_.WriteFile(start + done, bytes.data() + done, chunk, wrote)) &&
                   wrote > 0;
          }))
        return false;
      done += wrote;
    }
    return true;
  }

  // Writes the content over the file itself, through the exclusive handle; a
  // whole-file write then cuts off the old bytes past its end. The old bytes
  // are kept meanwhile: a step that fails puts them back, so a failure
  // leaves the file as it was.
  WriteOutcome& InPlace(WriteOutcome& outcome, const ContentWriter& content, Bytes& old) {
    if (mode_ == RewriteMode::wholeFile && !Read(old)) return Failed(outcome);
    std::size_t size = 0;
    if (Put(RewriteStep::writeInPlace, content, size) &&
        (mode_ == RewriteMode::overlay || Step(RewriteStep::cutInPlace, [&] { return system_.CutFile(size); })) &&
        Step(RewriteStep::flushInPlace, [&] { return system_.FlushFile(); }))
      return outcome;
    outcome.writeCause = Cause();
    PutBack(old);
    return outcome;
  }

  // The old bytes written back over the file, its old length and flushed;
  // no fault applies to these writes, which undo a failed step.
  void PutBack(const Bytes& old) {
    for (std::size_t done = 0; done < old.size();) {
      std::size_t wrote = 0;
      if (!system_.WriteFile(done, old.data() + done, std::min(old.size() - done, kWriteChunk), wrote) || wrote == 0)
        return;
      done += wrote;
    }
    if (system_.CutFile(old.size())) system_.FlushFile();
  }

  RewriteSystem& system_;
  const RewriteFault& fault_;
  RewriteMode mode_;
  FileCause contentCause_ = FileCause::none;
};

WriteOutcome RewriteAt(const std::string& path, PathForm form, const ContentWriter& content,
                       const RewriteFault& fault, RewriteMode mode) {
  std::unique_ptr<RewriteSystem> system = RewriteSystemFor(path, form);
  return Rewrite(*system, fault, mode).Run(content);
}

// Bytes held whole, given as one piece.
ContentWriter Whole(const Bytes& content) {
  return [&content](const PieceSink& put) {
    return content.empty() || put(content.data(), content.size()) ? FileCause::none : FileCause::generic;
  };
}

class RealRewriter final : public FileRewriter {
 public:
  WriteOutcome Rewrite(const std::string& path, const Bytes& content) override { return RewriteFile(path, content); }
};

constexpr std::u16string_view kTemporaryMark = u".~";
constexpr std::u16string_view kTemporaryEnd = u".tmp";
constexpr std::size_t kTemporaryDigits = 8;

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; }

std::u16string_view BaseOf(std::u16string_view fileName) { return fileName.substr(0, kTemporaryBaseLength); }

}  // namespace

WriteOutcome RewriteFile(const std::string& path, const Bytes& content, const RewriteFault& fault, RewriteMode mode) {
  return RewriteAt(path, PathForm::ansi, Whole(content), fault, mode);
}

WriteOutcome RewriteFileUtf8(const std::string& path, const Bytes& content, const RewriteFault& fault,
                             RewriteMode mode) {
  return RewriteAt(path, PathForm::utf8, Whole(content), fault, mode);
}

WriteOutcome WriteWholeFile(const std::string& path, const ContentWriter& content, const RewriteFault& fault) {
  return RewriteAt(path, PathForm::ansi, content, fault, RewriteMode::wholeFile);
}

WriteOutcome WriteWholeFileUtf8(const std::string& path, const ContentWriter& content, const RewriteFault& fault) {
  return RewriteAt(path, PathForm::utf8, content, fault, RewriteMode::wholeFile);
}

std::vector<std::string> LeftoverTemporaries(const std::string& path) {
  return Leftovers(*RewriteSystemFor(path, PathForm::ansi), false);
}

FileRewriter& RealFileRewriter() {
  static RealRewriter rewriter;
  return rewriter;
}

std::u16string TemporaryNameFor(std::u16string_view fileName, std::uint32_t number) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string name(BaseOf(fileName));
  name += kTemporaryMark;
  // Highest four bits first, zeros kept: 0x1A2B becomes 00001a2b.
  for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(number >> shift) & 0xF];
  name += kTemporaryEnd;
  return name;
}

bool IsTemporaryNameFor(std::u16string_view candidate, std::u16string_view fileName) {
  std::u16string_view base = BaseOf(fileName);
  // The exact length keeps the indexing and substr below in bounds; for a.pak it is 5 + 2 + 8 + 4
  // = 19.
  if (candidate.size() != base.size() + kTemporaryMark.size() + kTemporaryDigits + kTemporaryEnd.size()) return false;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (AsciiLower(candidate[i]) != AsciiLower(base[i])) return false;
  std::u16string_view rest = candidate.substr(base.size());
  if (!rest.starts_with(kTemporaryMark) || !rest.ends_with(kTemporaryEnd)) return false;
  std::u16string_view digits = rest.substr(kTemporaryMark.size(), kTemporaryDigits);
  // Only lower-case hex passes, as TemporaryNameFor writes it; case is ignored in the base alone.
  for (char16_t c : digits)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  return true;
}

/*
 * Makes and recognises temporary file names, and supplies the shared FileRewriter that forwards to
 * RewriteFile. TemporaryNameFor and IsTemporaryNameFor use the same base cut, mark and ending, so
 * these must change for both at once.
 */
#include "platform/file_replace.h"

namespace {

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

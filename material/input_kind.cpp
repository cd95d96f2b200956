#include "material/input_kind.h"

#include "material/anki_package.h"
#include "material/text_encoding.h"
#include "material/zip_archive.h"

namespace {

// The compound document format's signature (an .xls, but also a .doc).
constexpr std::string_view kCompoundDocument("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

bool IsWorkbookZip(ZipArchive& zip) {
  if (zip.Find("xl/workbook.xml") >= 0 || zip.Find("xl/workbook.bin") >= 0) return true;  // .xlsx, .xlsb
  if (zip.Find("Index/Document.iwa") >= 0 || zip.Find("Index.zip") >= 0) return true;      // .numbers
  // .ods: an OpenDocument whose first entry, stored, names its type.
  const int mimetype = zip.Find("mimetype");
  if (mimetype >= 0) {
    std::string type, ignored;
    if (zip.ReadAll(mimetype, 256, type, ignored)) return type.starts_with("application/vnd.oasis.opendocument.spreadsheet");
  }
  return false;
}

// A compound document holds its streams' names in UTF-16; a workbook's is
// "Workbook" (or "Book" in the oldest).
bool HasWorkbookStream(std::string_view bytes) {
  for (std::u16string_view name : {u"Workbook", u"Book"}) {
    std::string utf16le;
    for (char16_t c : name) {
      utf16le += static_cast<char>(c & 0xFF);
      utf16le += static_cast<char>(c >> 8);
    }
    utf16le.append(2, '\0');  // the name's end
    if (bytes.find(utf16le) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

InputKind KindOfInput(std::string_view bytes, std::string* zipProblem) {
  if (LooksLikeZip(bytes)) {
    ZipArchive zip;
    std::string problem;
    if (!zip.Open(bytes, PackageLimits{}.entries, problem)) {
      if (zipProblem) *zipProblem = problem;
      return InputKind::damagedZip;
    }
    if (IsAnkiPackage(zip)) return InputKind::ankiPackage;
    return IsWorkbookZip(zip) ? InputKind::workbook : InputKind::otherZip;
  }
  if (bytes.starts_with(kCompoundDocument)) return HasWorkbookStream(bytes) ? InputKind::workbook : InputKind::binary;
  if (bytes.find('\0') != std::string_view::npos) {
    DecodedText decoded;
    DecodeText(bytes, decoded);
    if (decoded.encoding != TextEncoding::utf16le && decoded.encoding != TextEncoding::utf16be) return InputKind::binary;
  }
  return InputKind::text;
}

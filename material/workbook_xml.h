#pragma once
// A workbook's XML part (a sheet, its strings, its list of sheets) streamed
// out of its zip through expat, as element starts, text and ends, with the
// names' namespace prefixes dropped ("table:table-cell" is "table-cell").
// The part is a stranger's: its unpacked bytes are capped as the zip reader
// counts them, and a document type declaration is refused (office programs
// never write one), so that no entity can be declared and none can expand
// (a "billion laughs").
#include <cstdint>
#include <string>
#include <string_view>

#include "material/zip_archive.h"

// An element's attributes as expat gives them: name, value, ..., null.
class XmlAttributes {
 public:
  explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
  // The value of the attribute of that local name, or empty.
  std::string_view Get(std::string_view localName) const;

 private:
  const char** pairs_;
};

class XmlPartHandler {
 public:
  virtual ~XmlPartHandler() = default;
  // Each returns false to stop the reading, with problem() saying why.
  virtual bool Start(std::string_view name, const XmlAttributes& attributes) = 0;
  virtual bool Text(std::string_view text) = 0;
  virtual bool End(std::string_view name) = 0;
  std::string problem;
};

// Reads the entry of that name (at most cap unpacked bytes) through handler;
// false with what is wrong: no such part, damaged XML (with its line), a
// document type declaration, the cap, or the handler's own problem.
bool ReadXmlPart(ZipArchive& zip, std::string_view name, std::uint64_t cap, XmlPartHandler& handler,
                 std::string& problem);

/*
 * Pushes a zip entry through expat piece by piece as it is unpacked, while the callbacks pass each
 * event to the caller's handler. The callbacks share a Reading, which lives on ReadXmlPart's stack
 * and reaches them as expat's user data. When a handler returns false the parser is stopped, the
 * failed parse ends the unpacking, and the handler's problem becomes the result.
 */
#include "material/workbook_xml.h"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace {

// The result points into the name passed in, so a handler that keeps a name must copy it.
std::string_view LocalName(const char* name) {
  std::string_view n(name);
  const std::size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

struct Reading {
  XML_Parser parser;
  XmlPartHandler& handler;
  std::string problem;  // set when a handler or the reader itself stops
};

void Stop(Reading& r, std::string problem) {
  // The first problem is kept, because expat can still make a callback after it is stopped, such
  // as the end of an empty element.
  if (r.problem.empty()) r.problem = std::move(problem);
  XML_StopParser(r.parser, XML_FALSE);
}

void XMLCALL OnStart(void* data, const char* name, const char** attributes) {
  auto& r = *static_cast<Reading*>(data);
  if (!r.handler.Start(LocalName(name), XmlAttributes(attributes))) Stop(r, r.handler.problem);
}

void XMLCALL OnEnd(void* data, const char* name) {
  auto& r = *static_cast<Reading*>(data);
  if (!r.handler.End(LocalName(name))) Stop(r, r.handler.problem);
}

void XMLCALL OnText(void* data, const char* text, int length) {
  auto& r = *static_cast<Reading*>(data);
  if (!r.handler.Text(std::string_view(text, static_cast<std::size_t>(length)))) Stop(r, r.handler.problem);
}

void XMLCALL OnDoctype(void* data, const char*, const char*, const char*, int) {
  Stop(*static_cast<Reading*>(data), "is refused: it declares a document type, which a workbook never does");
}

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

// An absent attribute and an empty one look the same to the caller.
std::string_view XmlAttributes::Get(std::string_view localName) const {
  for (const char** a = pairs_; a && a[0]; a += 2)
    if (LocalName(a[0]) == localName) return a[1];
  return {};
}

bool ReadXmlPart(ZipArchive& zip, std::string_view name, std::uint64_t cap, XmlPartHandler& handler,
                 std::string& problem) {
  const std::string part(name);
  const int index = zip.Find(part);
  if (index < 0) {
    problem = "has no " + part;
    return false;
  }
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!parser) {
    problem = "cannot be read: out of memory";
    return false;
  }
  Reading reading{parser.get(), handler, {}};
  XML_SetUserData(parser.get(), &reading);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
  bool failed = false;
  const auto parse = [&](const char* data, std::size_t size, bool last) {
    if (failed) return false;
    if (XML_Parse(parser.get(), data, static_cast<int>(size), last) == XML_STATUS_OK) return true;
    failed = true;
    // A problem already set came from Stop; otherwise expat itself found the error.
    if (reading.problem.empty())
      reading.problem = "is damaged: its " + part + " is not well-formed XML at line " +
                        std::to_string(XML_GetCurrentLineNumber(parser.get())) + " (" +
                        XML_ErrorString(XML_GetErrorCode(parser.get())) + ")";
    return false;
  };
  std::string why;
  std::uint64_t unpacked = 0;
  const bool read = zip.Read(
      index, cap,
      [&](const char* data, std::size_t size) {
        unpacked += size;
        // XML_Parse takes its length as an int, so large pieces are cut: 2.5 MB goes in as 1, 1
        // and 0.5 MB.
        for (std::size_t at = 0; at < size; at += 1 << 20)
          if (!parse(data + at, std::min<std::size_t>(size - at, 1 << 20), false)) return false;
        return true;
      },
      why);
  // This empty last call tells expat that the input has ended; without it a part cut off inside an
  // element would pass as complete.
  if (!failed && read) parse(nullptr, 0, true);
  // Tested before read, since a failed parse also makes the unpacking stop.
  if (failed) {
    // The handlers' problems and the reader's own say what the file is or holds.
    problem = reading.problem;
    return false;
  }
  if (!read) {
    // A failed read is put down to the cap when less than 64 KB of it was left; otherwise the zip
    // reader's own reason is given.
    problem = unpacked + (1 << 16) > cap ? "is refused: its " + part + " unpacks to more than " +
                                               std::to_string(cap >> 20) + " MB (a zip bomb?)"
                                         : "cannot be read: " + why;
    return false;
  }
  return true;
}

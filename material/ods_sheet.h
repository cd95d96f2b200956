#pragma once
// A sheet of an OpenDocument spreadsheet (.ods, LibreOffice's own): the
// first table in content.xml, or the one named (exactly, else in any case),
// its cells' text as shown (paragraphs as lines, spaces, tabs and line
// breaks as written), cells covered by a spanned one empty, repeated rows
// and cells repeated up to the sheet's bounds; notes left out; each row
// given at least minColumns columns (workbook_sheet.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "material/workbook_sheet.h"
#include "material/zip_archive.h"

bool ReadOdsSheet(ZipArchive& zip, std::string_view sheetName, const WorkbookLimits& limits, SheetText& out,
                  std::string& problem, std::uint64_t minColumns = 3);

#pragma once
// A sheet of an Excel workbook (.xlsx, Office Open XML): the first one in
// the workbook's order, or the one named (exactly, else in any case), its
// cells' text from the shared-string table, inline strings, formulas'
// cached results, numbers as stored and TRUE/FALSE, phonetic runs left out;
// each row given at least minColumns columns (workbook_sheet.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "material/workbook_sheet.h"
#include "material/zip_archive.h"

bool ReadXlsxSheet(ZipArchive& zip, std::string_view sheetName, const WorkbookLimits& limits, SheetText& out,
                   std::string& problem, std::uint64_t minColumns = 3);

#pragma once
// Workbooks read directly: an Excel workbook (.xlsx) or an OpenDocument
// spreadsheet (.ods), the first sheet or the one --sheet names, made a word
// list (workbook_sheet.h) and read by the word list's rules (word_list.h):
// columns, a row of column names, blank rows and cells, layouts, pictures.
// Lines in its messages are the sheet's rows. Other workbooks (.xls,
// .xlsb, .numbers) get the message that asks for a CSV.
#include <string_view>

#include "material/pack_settings.h"
#include "material/workbook_sheet.h"
#include "material/word_list.h"

// The message for a workbook that is not read.
inline constexpr const char* kUnreadWorkbookMessage =
    "is a spreadsheet workbook tovik-pack does not read (.xls, .xlsb, .numbers); save it as CSV UTF-8 (File "
    "\u203a Save As) or as .xlsx and give tovik-pack that file";

// True when bytes (a workbook, as KindOfInput tells it) are an .xlsx or .ods.
bool IsReadableWorkbook(std::string_view bytes);

// ParseWordList for a workbook's sheet, within limits.
bool ParseWorkbook(std::string_view bytes, const WordListOptions& options, PackSettings& settings,
                   const WordRowSink& sink, WordListNotes& notes, InputProblem& problem,
                   const WorkbookLimits& limits = {});

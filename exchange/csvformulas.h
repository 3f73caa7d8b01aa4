// Keeping spreadsheets from running the cells of Ringlore's own CSV as formulas: a cell
// that begins with = + - @, a tab or a carriage return is written with an apostrophe
// before it, and so is one that begins with an apostrophe itself, so that reading
// Ringlore's own file takes exactly one leading apostrophe off every cell.
#pragma once

#include <string>
#include <string_view>

#include "exchange/csvrecords.h"

namespace exchange {

// The cell must be written with an apostrophe before it (and quoted).
bool needsFormulaGuard(std::string_view cell);

// The header row is the one Ringlore writes (its eleven fields, then Tel N Kind,
// Description, Number, Default for N = 1, 2, ...), so that its cells are guarded.
bool isOwnCsvHeader(const CsvRecord& header);

// Takes the guarding apostrophe off each cell of a record of Ringlore's own file.
void removeFormulaGuards(CsvRecord& record);

}  // namespace exchange

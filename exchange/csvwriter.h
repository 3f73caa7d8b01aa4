// Ringlore's own CSV: RFC 4180, UTF-8 without a byte-order mark, comma-separated, records
// ended by CRLF. The eleven card texts, then four columns for each entry group. A cell a
// spreadsheet would take for a formula is guarded by an apostrophe (csvformulas.h).
#pragma once

#include <cstddef>
#include <string>

#include "exchange/contact.h"

namespace exchange {

// The header row for entryColumns entry groups (the most entries any card written has).
std::string csvHeader(std::size_t entryColumns);

// One card's row, appended to out. texts[tel] is written as the Tel column; an entry of
// preference 1 is the default one. entryColumns must be at least contact.entries.size();
// a card with fewer entries leaves the rest of its entry columns empty.
void appendCsvRow(std::string& out, const Contact& contact, std::size_t entryColumns);

}  // namespace exchange

// Reading the cards of a CSV file with a header row: Ringlore's own, and those of Outlook,
// Google Contacts, Thunderbird and other address books, by the names of their columns.
#pragma once

#include <string_view>

#include "exchange/contact.h"

namespace exchange {

// The cards of a CSV file (comma, semicolon or tab between fields, by its header row).
// Values are decoded, never cut. A header naming no known column gives one problem and
// no cards; a quote left open at the end makes its record a problem.
ReadResult readCsv(std::string_view fileBytes);
// The same, handed to sink as it is read.
void readCsv(std::string_view fileBytes, ReadSink& sink);

}  // namespace exchange

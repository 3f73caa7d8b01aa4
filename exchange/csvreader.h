// Reading the cards of a CSV file with a header row: Ringlore's own, and those of Outlook,
// Google Contacts, Thunderbird and other address books, by the names of their columns.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/contact.h"
#include "exchange/readoptions.h"
#include "exchange/textpart.h"
#include "exchange/textsource.h"

namespace exchange {

// The cards of a CSV file (comma, semicolon or tab between fields, by its header row).
// Values are decoded, never cut. A header naming no known column gives one problem and
// no cards; a quote left open at the end makes its record a problem. options.columns
// says which column is which in place of the header row; options.encoding is the
// encoding of a file without a byte-order mark (else UTF-8, else detected, and reported).
ReadResult readCsv(std::string_view fileBytes, const ReadOptions& options = {});
// The same, handed to sink as it is read.
void readCsv(std::string_view fileBytes, ReadSink& sink, const ReadOptions& options = {});
// The same for a file of UTF-8 text handed over in pieces by source, held only a record
// or two at a time.
void readCsv(TextSource& source, const StreamFacts& facts, ReadSink& sink, const ReadOptions& options = {});

// Reading a file of UTF-8 text in parts, each as readCsv reads it there: the first part
// from the file's start, every other from the start of a record after the header row,
// to where part says it ends.
void readCsv(TextSource& source, const StreamFacts& facts, ReadSink& sink, const ReadOptions& options,
             TextPart& part);
// What the header row tells the parts after the first; none when the file's reading
// ends at its header (the first part tells why). source: the file from its start.
struct CsvHead;
std::shared_ptr<const CsvHead> readCsvHead(TextSource& source, const StreamFacts& facts, const ReadOptions& options);
void readCsv(TextSource& source, const StreamFacts& facts, const CsvHead& head, ReadSink& sink, TextPart& part);

// The first rows of a CSV file as the reader splits them, for a user who says which
// column is which.
struct CsvPreview {
    bool headerKnown = false;                     // the first row names a column the reader knows
    std::vector<std::vector<std::string>> rows;   // the first rows that are not blank, header included
    std::size_t columns = 0;                      // the most fields of any of them
};
CsvPreview previewCsv(std::string_view fileBytes, std::size_t rows, const std::string& encoding = {});

}  // namespace exchange

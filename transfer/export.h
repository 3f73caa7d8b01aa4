// Taking the cards out: every card of a cards table with its telephone entries, as
// vCards (4.0, 3.0 or 2.1) or as Ringlore's CSV.
#pragma once

#include "store/engine/bstatus.h"
#include "transfer/progress.h"

#include <string>
#include <vector>

enum class ExportFormat { vcard4, vcard3, vcard21, csv };

struct ExportSummary {
    long cards = 0;
    long entries = 0;
    bool cancelled = false;   // progress asked to stop: no file was made or replaced
    // Rows another program stored against the tables' rules: written with their values
    // mended (valid UTF-8, no control characters, cut to the field's width), or left out
    // when a key is no whole number of its field's size. One line in notes for each.
    long mended = 0;
    long leftOut = 0;
    std::vector<std::string> notes;
};

// Writes the cards of the table at cardsPath, in card-number order, to outputPath, or to
// standard output when it is empty. A file is written under a temporary name beside it
// and takes its name only when complete, so a failed export leaves any earlier file as
// it was. stOk when written (rows mended or left out are in summary); otherwise error
// says which file and why (a table whose fields or key are not the table's is refused).
// progress hears how many cards are written (the total not known), card by card or, when
// several threads walk the cards in parts, part by part; when it answers false the export
// stops, leaves any earlier file as it was, and answers stOk with summary.cancelled set.
[[nodiscard]]
Retcode exportTables(const std::string& cardsPath, ExportFormat format, const std::string& outputPath,
                     ExportSummary& summary, std::string& error, const TransferProgress& progress = {});

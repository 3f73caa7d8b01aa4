// Bringing cards in from vCard and CSV files: each card goes into the tables whole or
// not at all, with its entries, under card numbers drawn after the last card.
#pragma once

#include "store/engine/bstatus.h"
#include "transfer/progress.h"

#include <iosfwd>
#include <string>
#include <vector>

struct ImportSummary {
    long files = 0;           // files that could be read
    long unreadableFiles = 0;
    long cards = 0;           // cards found in them
    long imported = 0;        // cards written (or, on a dry run, that would be)
    long entries = 0;         // their telephone entries
    long notImported = 0;     // cards that could not be read or written
    bool cancelled = false;   // progress asked to stop: nothing was written
};

// Reads every file (vCard or CSV, told apart by content) and writes its cards into the
// cards table at cardsPath and TEL.DB beside it; a dry run writes nothing. Every change
// made to a card, and every card or file that could not be read, goes to report as one
// line "FILE:LINE: ...". stOk unless the tables could not be used (error says which file
// and why; then nothing was written). progress hears of every card, in units of the
// files' lines; when it answers false the import stops, writes nothing, and answers stOk
// with summary.cancelled set.
[[nodiscard]]
Retcode importFiles(const std::string& cardsPath, const std::vector<std::string>& files, bool dryRun,
                    std::ostream& report, ImportSummary& summary, std::string& error,
                    const TransferProgress& progress = {});

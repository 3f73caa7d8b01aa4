// Bringing cards in from vCard and CSV files: each card goes into the tables whole or
// not at all, with its entries, under card numbers drawn after the last card. Cards go
// in in batches of bounded time, each whole or not at all, so that other users can
// write in between; an import that stops part way keeps the batches written before.
#pragma once

#include "exchange/readoptions.h"
#include "store/engine/bstatus.h"
#include "transfer/progress.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// What became of the cards of one file that was read.
struct ImportedFile {
    std::string name;
    long cards = 0;            // cards found in it
    bool readToEnd = false;    // false: a cancel stopped the reading, more cards may follow
    long notImported = 0;      // of them, reported as not imported
    // Cards 1..through (in the file's order) are decided: written, or reported as not
    // imported (reportedThrough of them); the others did not go in.
    long through = 0;
    long reportedThrough = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> cardNos;   // numbers given, as ranges
};

struct ImportSummary {
    long files = 0;           // files that could be read
    long unreadableFiles = 0;
    long cards = 0;           // cards found in them
    long imported = 0;        // cards written (or, on a dry run, that would be)
    long entries = 0;         // their telephone entries
    long notImported = 0;     // cards that could not be read or written
    long movedToNotes = 0;    // values of the cards imported kept as labelled lines in Notes
    long linesPassedOver = 0; // lines of the cards that could not be read
    long written = 0;         // cards now in the tables, also when the import failed
    bool cancelled = false;   // progress asked to stop: the batches written stay
    std::vector<ImportedFile> perFile;   // the files read, in order
};

// Reads every file (vCard or CSV, told apart by content) and writes its cards into the
// cards table at cardsPath and TEL.DB beside it. A dry run only reads the tables, and
// reports what the writing would refuse too. Every change made to a card, and every
// card or file that could not be read, goes to report as its cards are decided, grouped
// by card (transfer/report.h). stOk unless the import could not go on (error says which file
// and why); then summary.written cards went in all the same, in whole batches.
// progress hears of every card, in units of the files' lines; when it answers false the
// import stops, and answers stOk with summary.cancelled set: the cards not yet written
// are dropped, and summary.written cards went in, in whole batches, as above. options
// say what the files do not: an encoding, a CSV column map.
[[nodiscard]]
Retcode importFiles(const std::string& cardsPath, const std::vector<std::string>& files, bool dryRun,
                    std::ostream& report, ImportSummary& summary, std::string& error,
                    const TransferProgress& progress = {}, const exchange::ReadOptions& options = {});

// The window's import, as importFiles but with every card of every file in one
// transaction: a cancel or a failure at any point leaves the tables as they were, and
// other users see all of the cards or none. Their writes wait meanwhile, each up to the
// busy timeout. options[i] are file i's (a CSV column map chosen for that file); a file
// past their end has none. After a cancel or a failure summary.written is 0.
[[nodiscard]]
Retcode importFilesWhole(const std::string& cardsPath, const std::vector<std::string>& files,
                         const std::vector<exchange::ReadOptions>& options, std::ostream& report,
                         ImportSummary& summary, std::string& error, const TransferProgress& progress = {});

// For an import that stopped after writing some cards: one line per file saying which of
// its cards went in, under which card numbers, and which did not.
void reportWhatWentIn(const std::vector<std::string>& files, const ImportSummary& summary, std::ostream& out);

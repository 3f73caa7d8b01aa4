/*
 * Exports a cards table and its telephone entries to one output in the chosen format. exportTables
 * begins the reading, opens the output, then offers the work to exportInParts; when that declines,
 * writeCards does it in a single walk. Both ways fill the same WalkResult, from which the summary
 * is made. The output is finished only after a run that neither failed nor was cancelled.
 */
#include "transfer/export.h"

#include "exchange/csvwriter.h"
#include "transfer/exportparts.h"
#include "transfer/exportwalk.h"
#include "transfer/outputfile.h"
#include "transfer/tablebulk.h"
#include "transfer/tableread.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t flushSize = 1 << 20;

// Everything after the tables are open, in one walk: the output written, rows noted in
// result.
Retcode writeCards(bulkload::TableReader& reader, const std::string& cardsPath, const std::string& telPath,
                   ExportFormat format, std::size_t entryColumns, OutputFile& output, WalkResult& result,
                   bool& cancelled, std::string& error, const TransferProgress& progress, bool& readFailed)
{
    // Marks a failure of the reader, whose words the caller still has to fetch; output failures
    // return without it, since output.write was given error to fill.
    const auto failed = [&](Retcode status) {
        readFailed = true;
        return status;
    };
    std::unique_ptr<bulkload::RowSource> telRows;
    if (const Retcode rc = reader.telRowsByCard(telRows); rc != stOk)
        return failed(rc);

    std::string out;
    // The size is checked only in the walk's callback, so out can pass flushSize: at 1048575 bytes
    // nothing is written yet, and the spare 4096 leaves room for 4097 more without reallocating.
    out.reserve(flushSize + 4096);
    if (format == ExportFormat::csv)
        out += exchange::csvHeader(entryColumns);
    bool writeFailed = false;
    CardWalk walk(format, entryColumns, cardsPath, telPath);
    bool stopped = false;
    const Retcode rc = walk.walk([&](const CardWalk::Visit& visit) { return reader.readCardRows(visit); }, *telRows,
                                 result, out,
                                 [&] {
                                     // Asked before the flush, so a cancel writes nothing more; an
                                     // empty progress counts as consent.
                                     if (progress && !progress(result.cards, 0)) {
                                         cancelled = true;
                                         return false;
                                     }
                                     if (out.size() >= flushSize && !output.write(out, error)) {
                                         writeFailed = true;
                                         return false;
                                     }
                                     return true;
                                 },
                                 stopped);
    // Checked before rc: the callback ended the walk over the output, so this must not be reported
    // as a read failure.
    if (writeFailed)
        return stIoError;
    if (rc != stOk)
        return failed(rc);
    if (cancelled)
        return stOk;   // the unfinished temporary file goes with output
    if (!output.write(out, error))
        return stIoError;
    return stOk;
}

}  // namespace

Retcode exportTables(const std::string& cardsPath, ExportFormat format, const std::string& outputPath,
                     ExportSummary& summary, std::string& error, const TransferProgress& progress)
{
    // Cleared first, so that the early returns below leave no counts from a previous call.
    summary = ExportSummary{};
    error.clear();
    const auto bulkReader = bulkReaderFor(cardsPath);
    bulkload::TableReader& reader = *bulkReader;
    std::string telPath;
    if (const Retcode rc = beginReading(reader, cardsPath, telPath, error); rc != stOk)
        return rc;
    const auto done = [&](Retcode rc) {
        reader.end();
        return rc;
    };
    OutputFile output;
    if (!output.open(outputPath, error))
        return done(stIoError);

    WalkResult result;
    bool cancelled = false;
    Retcode rc = stOk;
    // False comes back before anything is written to output, so the single walk starts from an
    // empty one; true means rc, error and cancelled are already settled.
    if (!exportInParts(reader, cardsPath, telPath, format, output, result, cancelled, error, progress, rc)) {
        bool readFailed = false;
        std::int64_t entryColumns = 0;
        // The CSV header comes before all rows and needs the widest card's entry count, hence a
        // counting pass first.
        if (format == ExportFormat::csv)
            rc = reader.mostTelRowsOfACard(entryColumns);
        if (rc == stOk)
            rc = writeCards(reader, cardsPath, telPath, format, static_cast<std::size_t>(entryColumns), output,
                            result, cancelled, error, progress, readFailed);
        else
            readFailed = true;
        if (readFailed)
            error = readError(reader, rc);
    }
    // Everything is read: the tables are let go before the file's last flush.
    reader.end();
    // A cancelled run keeps stOk but skips finish, so the output never takes its final name.
    if (rc == stOk && !cancelled && !output.finish(error))
        rc = stIoError;

    // Filled after a failure or cancel too, with what was counted until then.
    summary.cards = result.cards;
    summary.entries = result.entries;
    summary.mended = result.mended;
    summary.leftOut = result.leftOut;
    summary.cancelled = cancelled;
    // The TEL rows' notes come first, as a reading of TEL before CARDS gives them.
    summary.notes = std::move(result.telNotes);
    summary.notes.insert(summary.notes.end(), std::make_move_iterator(result.cardNotes.begin()),
                         std::make_move_iterator(result.cardNotes.end()));
    return done(rc);
}

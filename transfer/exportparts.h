// The export of a pair of table files by several threads at once: the cards parted into
// ranges of card numbers, each range walked through a reader of its own, and the ranges'
// output taken in order, so that the file is the one a single walk writes.
#pragma once

#include "store/bulk/bulkpath.h"
#include "transfer/export.h"
#include "transfer/exportwalk.h"
#include "transfer/outputfile.h"
#include "transfer/progress.h"

#include <cstddef>
#include <string>

// Writes the cards to output in parts where the tables allow it: files (not a server), in
// rollback mode, with TEL's index by card, more cards than one part holds, and more than
// one processor to walk them. Then answers true, with rc the export's status, the rest
// as exportTables has them (progress hears after each part). Otherwise answers false,
// having written nothing, for the caller to walk the cards in one. The entries a CSV row
// has room for are counted in parts too.
bool exportInParts(bulkload::TableReader& reader, const std::string& cardsPath, const std::string& telPath,
                   ExportFormat format, OutputFile& output, WalkResult& result, bool& cancelled, std::string& error,
                   const TransferProgress& progress, Retcode& rc);

// Opening a cards table and the TEL table beside it for one read of both, as check and
// export do, with the error a user reads when that fails.
#pragma once

#include "store/bulk/bulkpath.h"
#include "store/engine/bstatus.h"

#include <string>

// Begins reader (bulkReaderFor's, of cardsPath) on the tables of cardsPath; telPath
// receives the telephone table's path. Otherwise error says which file and why.
[[nodiscard]]
Retcode beginReading(bulkload::TableReader& reader, const std::string& cardsPath, std::string& telPath,
                     std::string& error);

// The error text of the reader's last failure.
std::string readError(const bulkload::TableReader& reader, Retcode status);

// Opening a cards table and the TEL table beside it for one read of both, as check and
// export do, with the error a user reads when that fails.
#pragma once

#include "store/bulk/bulkread.h"
#include "store/engine/bstatus.h"

#include <string>

// Begins reader on the tables of cardsPath; telPath receives TEL.DB's path. Otherwise
// error says which file and why.
[[nodiscard]]
Retcode beginReading(bulkload::BulkReader& reader, const std::string& cardsPath, std::string& telPath,
                     std::string& error);

// The error text of the reader's last failure.
std::string readError(const bulkload::BulkReader& reader, Retcode status);

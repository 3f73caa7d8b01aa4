/*
 * Starts a read of the cards table together with its telephone table and words the error if that
 * fails. beginReading derives the second path and begins the reader on both; readError can also be
 * used for failures later in the read.
 */
#include "transfer/tableread.h"

#include "transfer/fileerror.h"
#include "transfer/tablebulk.h"

Retcode beginReading(bulkload::TableReader& reader, const std::string& cardsPath, std::string& telPath,
                     std::string& error)
{
    telPath = telPathFor(cardsPath);
    // Without this test a user who names the telephone table would have it opened in both roles.
    // The reader is not touched in that case, so the error is built here and not by readError.
    if (telPath == cardsPath) {
        error = fileError(cardsPath, stBadPath, "that is the name of the telephone table");
        return stBadPath;
    }
    const Retcode rc = reader.begin(cardsPath, telPath);
    if (rc != stOk)
        error = readError(reader, rc);
    return rc;
}

// Takes path and detail from the reader's current state, so call it before the reader is used
// again.
std::string readError(const bulkload::TableReader& reader, Retcode status)
{
    return fileError(reader.failedPath(), status, reader.detail());
}

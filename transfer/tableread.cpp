#include "transfer/tableread.h"

#include "store/cards/tablepath.h"
#include "transfer/fileerror.h"

Retcode beginReading(bulkload::BulkReader& reader, const std::string& cardsPath, std::string& telPath,
                     std::string& error)
{
    telPath = telTablePath(cardsPath);
    if (telPath == cardsPath) {
        error = fileError(cardsPath, stBadPath, "that is the name of the telephone table");
        return stBadPath;
    }
    const Retcode rc = reader.begin(cardsPath, telPath);
    if (rc != stOk)
        error = readError(reader, rc);
    return rc;
}

std::string readError(const bulkload::BulkReader& reader, Retcode status)
{
    return fileError(reader.failedPath(), status, reader.detail());
}

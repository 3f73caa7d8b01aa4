#include "tools/tables/index.h"

#include "store/cards/schema.h"
#include "store/cards/tablepath.h"
#include "transfer/fileerror.h"

Retcode addTelIndex(const std::string& cardsPath, bool& added, std::string& error)
{
    error.clear();
    added = false;
    if (cardsPath.empty()) {
        error = fileError(cardsPath, stBadPath, "no path given");
        return stBadPath;
    }
    const std::string telPath = telTablePath(cardsPath);
    const Retcode rc = schema::addCardIndex(telPath, added);
    if (rc != stOk)
        error = fileError(telPath, rc, "the index was not added");
    return rc;
}

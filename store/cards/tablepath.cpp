/*
 * Tests for a server path first, since a URI also contains slashes and the directory rule would
 * cut it.
 */
#include "store/cards/tablepath.h"

#include "store/engine/pg/pgbulkpath.h"

std::string telTablePath(const std::string& cardsPath)
{
    if (store_detail::isPgTablePath(cardsPath))
        return store_detail::pgTelPath(cardsPath);
    const auto slash = cardsPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : cardsPath.substr(0, slash + 1);
    return dir + "TEL.DB";
}

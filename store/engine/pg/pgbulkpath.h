// Where a card file on a database server lies: the cards path is a libpq connection URI
// with one parameter of the store's own, table=NAME, which is taken out before libpq sees
// the rest. The telephone table is its sibling in the same database.
#pragma once

#include "store/engine/bstatus.h"

#include <string>

namespace store_detail {

// Whether path names tables on a server (it begins with postgresql:// or postgres://).
bool isPgTablePath(const std::string& path);

struct PgTablePath {
    std::string conninfo;   // the URI without table=
    std::string table;      // the table's name as given, unquoted
};

// Splits a server path; a path without table= names defaultTable. stBadPath, with why
// (which never quotes the path), for two table= parameters, an empty or undecodable
// name, or a password in the path: the command line is seen by every user of the
// machine, so a password comes only through libpq's own means.
[[nodiscard]] Retcode parsePgTablePath(const std::string& path, const std::string& defaultTable, PgTablePath& out,
                                       std::string& why);

// The cards table a server path names when it says none, and the telephone table beside
// it: "tel" beside the default, NAME_tel beside NAME.
inline constexpr const char* pgDefaultCardsTable = "cards";
std::string pgTelTableOf(const std::string& cardsTable);
// The telephone table's path for a cards path on a server: the same URI naming the
// telephone table; "" for a path that cannot be parsed (opening the cards path says why).
std::string pgTelPath(const std::string& cardsPath);
// path as it may be shown: any password in it left out.
std::string pgShownPath(const std::string& path);

}  // namespace store_detail

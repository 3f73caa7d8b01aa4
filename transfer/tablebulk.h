// The bulk path a card file's path asks for: the loader and reader of the table files,
// or the server's for a postgresql:// path. The one place that tells the two apart for
// the table tool and the transfers.
#pragma once

#include "store/bulk/bulkpath.h"

#include <memory>
#include <string>

// Whether cardsPath names tables on a database server.
bool isServerCardFile(const std::string& cardsPath);
// The telephone table's path: TEL.DB beside a cards file, the sibling table on a server.
std::string telPathFor(const std::string& cardsPath);
// cardsPath as messages may show it: a password in a server path is left out.
std::string shownPath(const std::string& cardsPath);

// stOk for a path the bulk path can take; for a server path that cannot be parsed or
// carries a password, the status, with error naming the path as it may be shown.
[[nodiscard]] Retcode checkCardFilePath(const std::string& cardsPath, std::string& error);

std::unique_ptr<bulkload::TableLoader> bulkLoaderFor(const std::string& cardsPath);
std::unique_ptr<bulkload::TableReader> bulkReaderFor(const std::string& cardsPath);

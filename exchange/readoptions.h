// What the user tells the readers about a file that the file does not tell itself.
#pragma once

#include "exchange/columnmap.h"

#include <optional>
#include <string>

namespace exchange {

struct ReadOptions {
    // The encoding of a file without a byte-order mark (--encoding), in place of the one
    // detected; empty: detected. A vCard value's own CHARSET still rules that value.
    std::string encoding;
    // CSV: which column gives what, in place of the header row's names (--columns).
    std::optional<ColumnMap> columns;
};

}  // namespace exchange

// The one place that turns a server's SQLSTATE into a store status.
#pragma once

#include "store/engine/bstatus.h"

namespace store_detail {

// sqlstate is the five-character code of a failed command (nullptr or "" when the
// failure came from the client library, not the server).
Retcode statusFromSqlstate(const char* sqlstate);

}  // namespace store_detail

#include "store/engine/sqlite/statement.h"

#include <sqlite3.h>

namespace store_detail {

Statement::~Statement() { finalize(); }

int Statement::prepare(sqlite3* db, const std::string& sql)
{
    finalize();
    return sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_,
                              nullptr);
}

void Statement::finalize()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

StatementUse::~StatementUse()
{
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

}  // namespace store_detail

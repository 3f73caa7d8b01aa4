/*
 * Lets one compiled SQLite statement serve many executions. A Statement owns the handle; a
 * StatementUse borrows it for one execution: bind, step, read columns while a row is current, and
 * on destruction leave it ready for the next use. The Statement must stay prepared for as long as
 * a use of it exists, because both hold the same pointer.
 */
#include "store/engine/sqlite/statement.h"

#include "store/engine/sqlite/sqlitestatus.h"

#include <sqlite3.h>

namespace store_detail {

Statement::~Statement() { finalize(); }

int Statement::prepare(sqlite3* db, const std::string& sql)
{
    // The old handle goes first, since the call below overwrites stmt_. When the SQL fails to
    // compile, SQLite sets stmt_ to null and the Statement tests false.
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

void StatementUse::bindText(int index, std::string_view text)
{
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text. A view whose data
    // pointer is null binds NULL, not an empty text.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void StatementUse::bindInt(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }

void StatementUse::bindNull(int index) { sqlite3_bind_null(stmt_, index); }

Retcode StatementUse::step(bool& row)
{
    const int rc = sqlite3_step(stmt_);
    row = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? Retcode{stOk} : statusFromSqlite(rc);
}

Retcode StatementUse::run()
{
    bool row = false;
    return step(row);
}

std::int64_t StatementUse::intAt(int column) const { return sqlite3_column_int64(stmt_, column); }

void StatementUse::textAt(int column, std::string& out) const
{
    // The text is fetched before its length: this call may convert the value to UTF-8, and
    // sqlite3_column_bytes then counts the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text)
        out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    else
        out.clear();
}

StatementUse::ColumnType StatementUse::typeAt(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return ColumnType::integer;
    case SQLITE_FLOAT: return ColumnType::real;
    case SQLITE_TEXT: return ColumnType::text;
    case SQLITE_BLOB: return ColumnType::blob;
    default: return ColumnType::null;
    }
}

void StatementUse::bytesAt(int column, std::string& out) const
{
    // The blob form hands over the stored bytes unconverted, and a number in decimal.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both read as
    // ""; typeAt tells them apart.
    out.assign(bytes ? bytes : "", bytes ? static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)) : 0);
}

}  // namespace store_detail

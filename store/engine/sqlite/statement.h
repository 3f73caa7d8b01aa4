// A prepared statement kept for the life of its table attachment, and a scope that
// resets it (and clears its bindings) before control returns to the caller, so that no
// statement ever keeps a read lock on a file.
#pragma once

struct sqlite3;
struct sqlite3_stmt;

#include "store/engine/bstatus.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace store_detail {

class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepare(sqlite3* db, const std::string& sql);
    void finalize();
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class StatementUse {
public:
    explicit StatementUse(const Statement& s) : stmt_(s.get()) {}
    ~StatementUse();
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

    // A bound text must outlive the use's last step.
    void bindText(int index, std::string_view text);
    void bindInt(int index, std::int64_t value);
    void bindNull(int index);
    // One step: row tells whether a row is there to read; a status other than stOk is
    // the engine's refusal.
    [[nodiscard]] Retcode step(bool& row);
    // Steps a statement that returns no rows.
    [[nodiscard]] Retcode run();
    std::int64_t intAt(int column) const;
    // A NULL reads as "".
    void textAt(int column, std::string& out) const;
    // The type of the value as stored, whatever the column declares; and its bytes as
    // stored (a blob's own, a text's without any check, a number's in decimal).
    enum class ColumnType { null, integer, real, text, blob };
    ColumnType typeAt(int column) const;
    void bytesAt(int column, std::string& out) const;

private:
    sqlite3_stmt* stmt_;
};

}  // namespace store_detail

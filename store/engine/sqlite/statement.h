// A prepared statement kept for the life of its table attachment, and a scope that
// resets it (and clears its bindings) before control returns to the caller, so that no
// statement ever keeps a read lock on a file.
#pragma once

struct sqlite3;
struct sqlite3_stmt;

#include <string>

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

private:
    sqlite3_stmt* stmt_;
};

}  // namespace store_detail

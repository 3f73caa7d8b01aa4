// A connection of its own to existing table files, outside any session: the table
// tool's bulk path opens one file and attaches the other beside it. Never creates a file.
#pragma once

#include "store/engine/bstatus.h"
#include "store/engine/sqlite/statement.h"

#include <string>

struct sqlite3;

namespace store_detail {

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the existing file at path as the main schema, for writing or for reading only.
    [[nodiscard]] Retcode open(const std::string& path, bool write);
    // Attaches another existing file under schemaName, the same way.
    [[nodiscard]] Retcode attach(const std::string& path, const char* schemaName, bool write);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs statements that take no values and return no rows.
    [[nodiscard]] Retcode exec(const std::string& sql);
    [[nodiscard]] Retcode prepare(Statement& statement, const std::string& sql);
    // Whether the schema's file could only be opened for reading.
    bool readOnly(const char* schemaName) const;
    bool inTransaction() const;
    // The engine's own words about the last failure.
    std::string message() const;

private:
    [[nodiscard]] Retcode failed(int rc);

    sqlite3* db_ = nullptr;
    std::string openMessage_;   // when the connection itself could not be opened
};

}  // namespace store_detail

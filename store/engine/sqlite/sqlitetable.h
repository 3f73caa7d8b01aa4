// One table file attached to a session's SQLite connection: its layout as read from the
// file, its prepared statements, and the row operations cursors build on. Shared by all
// cursors of the session on that file.
#pragma once

#include "store/engine/recordlocks.h"
#include "store/engine/rowpage.h"
#include "store/engine/sqlite/statement.h"
#include "store/engine/tableinfo.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace store_detail {

class Session;

class SqliteTable {
public:
    using Values = std::vector<BRecord::Value>;

    SqliteTable(Session* session, std::string schemaName, std::string canonicalPath);
    ~SqliteTable();
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;

    // Attaches the file and checks that it is one of our tables with the layout its name
    // calls for (a file named TEL.DB holds TEL, any other CARDS).
    Retcode attach(const std::string& fileName);
    // Drops the attachment (the session is closing, or the last user went away).
    void detach();
    // The session is gone: nothing more may reach it.
    void orphan() { session_ = nullptr; }
    bool attached() const { return attached_; }
    // True when the path no longer names the file that was attached (another program
    // moved a new file into its place, or removed it).
    bool replaced() const;

    const std::string& path() const { return path_; }
    std::shared_ptr<const TableInfo> info() const { return info_; }
    const TableInfo& layout() const { return *info_; }
    std::size_t keyCount() const { return info_->keyFields.size(); }
    // False when a key field of values is blank.
    bool keyOf(const Values& values, Key& key) const;
    std::uint64_t lockByte(const Key& key) const;

    // Bumped by every write of this session, through any cursor.
    std::uint64_t ownWrites() const { return ownWrites_; }
    RecordLocks& locks() { return locks_; }

    Retcode dataVersion(std::int64_t& version);
    Retcode count(std::int32_t& rows);
    // Up to pageRows rows after `from` (forward) or before it (backward), nullptr meaning
    // the table's start or end, holding the fields of mask.
    Retcode fillPage(RowPage& page, std::uint64_t mask, const Key* from, bool forward);
    Retcode fetchRow(const Key& key, Values& values, bool& found);
    Retcode exists(const Key& key, bool& found);
    Retcode anyRow(bool& any);
    // The first row whose first n key fields equal values', whole, as a page of one row.
    Retcode searchPage(const Values& values, int n, RowPage& page, bool& found);

    Retcode insert(const Values& values);
    // Replaces the row at oldKey inside one write transaction; stRecordDeleted when gone.
    Retcode update(const Key& oldKey, const Values& values);
    // Deletes the row at key; rowsAfter tells whether any row follows it.
    Retcode remove(const Key& key, bool& rowsAfter);

    static constexpr int pageRows = 256;

private:
    struct PageStatements {
        Statement forwardFrom, forwardAll, backwardFrom, backwardAll;
    };

    sqlite3* db() const;
    Retcode prepare(Statement& s, const std::string& sql);
    Retcode readLayout(const std::string& fileName);
    Retcode prepareStatements();
    PageStatements* pageStatements(std::uint64_t mask, Retcode& status);
    // Steps st to its end, appending each row (columns: page.heldFields) to page.
    int readRows(sqlite3_stmt* st, RowPage& page) const;
    void bindKey(sqlite3_stmt* st, const Key& key, int first = 1) const;
    void bindValues(sqlite3_stmt* st, const Values& values, int first = 1) const;
    Retcode stepDone(const Statement& s);
    int lastErrno() const;
    Retcode beginWrite();
    Retcode commit();
    void rollback();
    // Ends a write begun by beginWrite: commits (and counts it as our own) when r is ok,
    // rolls back otherwise; returns the write's status.
    Retcode endWrite(Retcode r);
    std::string keyList() const;
    std::string keyParams(int first) const;

    Session* session_;
    std::string schema_, path_;
    bool attached_ = false;
    unsigned long long device_ = 0, inode_ = 0;
    std::shared_ptr<TableInfo> info_;
    std::string table_;   // "schema"."TABLE", quoted
    std::uint64_t ownWrites_ = 0;
    RecordLocks locks_;

    Statement dataVersion_, count_, fetchRow_, exists_, anyRow_, insert_, update_, delete_, after_;
    Statement begin_, commit_, rollback_;
    std::vector<Statement> search_;   // by n - 1
    std::map<std::uint64_t, std::unique_ptr<PageStatements>> pages_;
};

}  // namespace store_detail

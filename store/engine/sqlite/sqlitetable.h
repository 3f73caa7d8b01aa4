// One table file attached to a session's SQLite connection: its layout as read from the
// file, its prepared statements, and the row operations cursors build on. Shared by all
// cursors of the session on that file.
#pragma once

#include "store/engine/recordlocks.h"
#include "store/engine/rowpage.h"
#include "store/engine/sqlite/statement.h"
#include "store/engine/storetable.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3_context;
struct sqlite3_value;

namespace store_detail {

class Session;

class SqliteTable final : public StoreTable {
public:
    SqliteTable(Session* session, std::string schemaName, std::string canonicalPath);
    ~SqliteTable() override;
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;

    // Attaches the file and checks that it is one of our tables with the layout its name
    // calls for (a file named TEL.DB holds TEL, any other CARDS). Up to mappedBytes of
    // the file are read through memory-mapped I/O (the session says how much; 0: none).
    Retcode attach(const std::string& fileName, long long mappedBytes);
    // Drops the attachment (the session is closing, or the last user went away).
    void detach();
    // The session is gone: nothing more may reach it.
    void orphan() { session_ = nullptr; }
    bool attached() const { return attached_; }
    // True when the path no longer names the file that was attached (another program
    // moved a new file into its place, or removed it).
    bool replaced() const;

    const std::string& path() const { return path_; }
    const std::string& schema() const { return schema_; }
    std::shared_ptr<const TableInfo> info() const { return info_; }
    const TableInfo& layout() const { return *info_; }
    std::size_t keyCount() const { return info_->keyFields.size(); }


    // Bumped by every write of this session, through any cursor, and by a rollback of
    // the session's transaction.
    std::uint64_t ownWrites() const { return ownWrites_; }
    void noteRollback() { ++ownWrites_; ++rollbacks_; }
    std::int64_t ownRowsAdded() const override { return ownRowsAdded_; }
    std::uint64_t rollbacks() const override { return rollbacks_; }
    RecordLocks& locks() { return locks_; }

    // Changes when another connection commits to the file, not with this session's own
    // commits. A poll does not wait: a file another process holds fails it at once
    // (stFileBusy).
    Retcode dataVersion(std::int64_t& version, bool poll = false);
    Retcode count(std::int32_t& rows);
    int longPageRows() const override { return longRows; }
    // Up to `rows` rows (at most longPageRows()) after `from` (forward) or before it (backward)
    // in index's order, nullptr meaning the table's start or end, holding the fields of
    // mask. `from` is in index's order.
    Retcode fillPage(RowPage& page, std::uint64_t mask, const Key* from, bool forward, int index, int rows);
    // Primary-key lookups.
    Retcode fetchRow(const Key& key, Values& values, bool& found);
    Retcode exists(const Key& key, bool& found);
    Retcode anyRow(bool& any);
    // The first row in index's order whose first n fields of that order equal values',
    // whole. When n leaves fields open, the page also holds the rows that follow it, up
    // to `rows`, so that a walk through the rows sharing those n fields needs no query
    // of its own.
    Retcode searchPage(const Values& values, int n, RowPage& page, bool& found, int index, int rows);

    Retcode insert(const Values& values);
    // Replaces the row at oldKey inside one write transaction; stRecordDeleted when gone.
    Retcode update(const Key& oldKey, const Values& values);
    // Deletes the row at the primary key; rowsAfter tells whether any row follows it in
    // index's order.
    Retcode remove(const Key& key, int index, bool& rowsAfter);

private:
    const KeyOrder* keyOrder(int index) const override;
    // A long walk's pages: each one pays a statement's lock cycle and a descent of the
    // index; beyond this the saving is small and the page's memory is not.
    static constexpr int longRows = 1024;
    struct PageStatements {
        Statement forwardFrom, forwardAll, backwardFrom, backwardAll;
    };
    // How a page's columns are read: per slot, the position in the order's key it fills
    // (-1 for none) and whether its field is a number field.
    struct SlotPlan {
        int keyOf[64];
        bool number[64];
    };
    // One order's field list, the clause that picks its index, and its statements.
    struct RowOrder : KeyOrder {
        SlotPlan wholeRow;   // a search's page: every field
        std::string indexedBy;
        Statement after;
        std::vector<Statement> search;   // by n - 1
    };

    // The page being filled through the table's row function (see takeRow).
    struct Take {
        RowPage* page = nullptr;
        std::size_t rows = 0;
        bool forward = true;
        bool disordered = false;
        SlotPlan plan;
    };

    sqlite3* db() const;
    Retcode prepare(Statement& s, const std::string& sql);
    Retcode readLayout(const std::string& fileName);
    Retcode prepareStatements();
    Retcode findCardIndex(bool& found);
    bool readChangeCounter(std::uint32_t& counter) const;
    Retcode prepareOrder(RowOrder& order, const std::string& cols);
    PageStatements* pageStatements(int index, std::uint64_t mask, Retcode& status);
    SlotPlan slotPlan(const RowPage& page, int index) const;
    // Appends the row of one value per slot to page unless a key field holds no whole
    // number; key is the row's key in the plan's order.
    static bool appendRow(RowPage& page, const SlotPlan& plan, sqlite3_value** values, Key& key);
    // The row function a page statement calls on each row it meets, in order: it takes
    // the row into the page being filled and answers true once the page is full, which
    // ends the statement. So a page costs one step, not one per row.
    static void takeRow(sqlite3_context* context, int count, sqlite3_value** values);
    // Steps st to its end, appending each row (columns: page.heldFields) to page, in
    // index's order. A row whose key is not a whole number is left out and counted in
    // skipped.
    static int readRows(sqlite3_stmt* st, RowPage& page, const SlotPlan& plan, int& skipped);
    std::string orderList(int index, const char* dir) const;
    void bindKey(sqlite3_stmt* st, const Key& key, int first = 1) const;
    void bindValues(sqlite3_stmt* st, const Values& values, int first = 1) const;
    Retcode stepDone(const Statement& s);
    int lastErrno() const;
    // A write of its own, or a savepoint inside the session's transaction.
    Retcode beginWrite();
    Retcode commit();
    void rollback();
    // Ends a write begun by beginWrite: commits or releases it (and counts it as our own)
    // when r is ok, takes it back otherwise; returns the write's status.
    // rowsAdded: what the write did to the number of rows, once it is kept.
    Retcode endWrite(Retcode r, int rowsAdded);
    std::string keyList() const;
    std::string keyParams(int first) const;
    std::string orderFields(int index) const;

    Session* session_;
    std::string schema_, path_;
    bool attached_ = false;
    unsigned long long device_ = 0, inode_ = 0;
    std::shared_ptr<TableInfo> info_;
    std::string table_;   // "schema"."TABLE", quoted
    std::uint64_t ownWrites_ = 0;
    std::int64_t ownRowsAdded_ = 0;
    std::uint64_t rollbacks_ = 0;
    RecordLocks locks_;
    // The file's change counter when data_version was last asked (see dataVersion).
    std::uint32_t seenCounter_ = 0;
    std::int64_t seenDataVersion_ = 0;
    bool counterKnown_ = false;

    Statement dataVersion_, count_, fetchRow_, exists_, anyRow_, insert_, update_, delete_;
    Statement begin_, commit_, rollback_, savepoint_, release_, rollbackTo_;
    bool inSavepoint_ = false;
    std::vector<std::unique_ptr<RowOrder>> orders_;
    std::map<std::pair<int, std::uint64_t>, std::unique_ptr<PageStatements>> pages_;
    std::string takeName_;   // the row function's name on the connection, when made
    Take take_;
};

}  // namespace store_detail

// One table as a session's cursors reach it, whichever engine holds it: its layout, its
// orders, its record locks and the row operations the cursor's rules are built on.
// Shared by every cursor of the session on that table.
#pragma once

#include "store/engine/rowlocks.h"
#include "store/engine/rowpage.h"
#include "store/engine/tableinfo.h"
#include "store/engine/textmatch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace store_detail {

// One order's key fields, and where each stands in the primary key.
struct KeyOrder {
    std::vector<unsigned> fields;          // field indexes, in order
    std::vector<std::size_t> primaryPos;   // order position -> primary key position

    void set(std::vector<unsigned> orderFields, const std::vector<unsigned>& keyFields);
};

class StoreTable {
public:
    using Values = std::vector<BRecord::Value>;
    // A walk's first page from an end. A walk that keeps going reads longer pages, up to
    // the table's own bound: what a page costs the engine (a statement, a round trip)
    // against the memory one holds.
    static constexpr int pageRows = 256;
    virtual int longPageRows() const { return pageRows; }

    virtual ~StoreTable() = default;

    virtual bool attached() const = 0;
    // Names the table among the session's: two cursors on one table give the same path.
    virtual const std::string& path() const = 0;
    virtual std::shared_ptr<const TableInfo> info() const = 0;
    virtual const TableInfo& layout() const = 0;
    virtual std::size_t keyCount() const = 0;

    // The orders a cursor can meet the rows in: index 0 is the primary key; index 1, on a
    // TEL table that has it, is card number then entry number. A Key in index i's order
    // holds its fields in that index's order; toPrimary turns it into the primary key.
    bool hasIndex(int index) const { return keyOrder(index) != nullptr; }
    Key toPrimary(const Key& key, int index) const;
    Key fromPrimary(const Key& primary, int index) const;
    // False when a key field of values is blank.
    bool keyOf(const Values& values, Key& key, int index = 0) const;
    // The record lock key of a row: CARDS the card number, TEL card and entry number.
    std::uint64_t lockByte(const Key& primaryKey) const;

    // Bumped by every write of this session, through any cursor, and by a rollback of
    // the session's transaction.
    virtual std::uint64_t ownWrites() const = 0;
    // Rows this session's writes have added (less those they deleted), and how often its
    // writes were taken back: a kept count moves by the first while the second stays, so
    // that a write of our own never needs the table counted again. A table that keeps no
    // such tally takes each own write for a taking back: its count is taken again.
    virtual std::int64_t ownRowsAdded() const { return 0; }
    virtual std::uint64_t rollbacks() const { return ownWrites(); }
    virtual RowLocks& locks() = 0;

    // Changes when another session writes the table, not with this session's own
    // writes. A poll never waits for another user.
    virtual Retcode dataVersion(std::int64_t& version, bool poll = false) = 0;
    virtual Retcode count(std::int32_t& rows) = 0;
    // The rows whose text field (0-based) matches example, and whether the table has any
    // row, in one question where the engine can ask it so; answered false where it
    // cannot, and the caller walks.
    virtual Retcode countMatching(unsigned field, TextMatch match, std::string_view example, std::int32_t& rows,
                                  bool& anyRow, bool& answered)
    {
        (void)field, (void)match, (void)example;
        rows = 0;
        anyRow = answered = false;
        return stOk;
    }
    // Up to `rows` rows (at most longPageRows()) after `from` (forward) or before it (backward)
    // in index's order, nullptr meaning the table's start or end, holding the fields of
    // mask. `from` is in index's order.
    virtual Retcode fillPage(RowPage& page, std::uint64_t mask, const Key* from, bool forward, int index,
                             int rows) = 0;
    // Primary-key lookups.
    virtual Retcode fetchRow(const Key& key, Values& values, bool& found) = 0;
    virtual Retcode exists(const Key& key, bool& found) = 0;
    virtual Retcode anyRow(bool& any) = 0;
    // The first row in index's order whose first n fields of that order equal values',
    // whole. When n leaves fields open, the page also holds the rows that follow it, up
    // to `rows`.
    virtual Retcode searchPage(const Values& values, int n, RowPage& page, bool& found, int index, int rows) = 0;

    virtual Retcode insert(const Values& values) = 0;
    // Replaces the row at oldKey; stRecordDeleted when gone.
    virtual Retcode update(const Key& oldKey, const Values& values) = 0;
    // Deletes the row at the primary key; rowsAfter tells whether any row follows it in
    // index's order.
    virtual Retcode remove(const Key& key, int index, bool& rowsAfter) = 0;

protected:
    // Index's order; nullptr when the table has no such index.
    virtual const KeyOrder* keyOrder(int index) const = 0;
};

}  // namespace store_detail

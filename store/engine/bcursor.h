// A cursor on one table file: a position in the table's rows, met in ascending
// primary-key order, and the operations on the row under it.
//
// Positions: before the first row, on a row, after the last row. Every call leaves its
// result in `status` (and returns it). A call that fails leaves the position as it was,
// unless its entry says otherwise.
//
// Another user's inserts, updates and deletes are certain to be seen only after
// refresh(); this session's own writes, through any of its cursors, are seen at once.
#pragma once

#include "store/engine/bstatus.h"

#include <cstdint>
#include <memory>

class BDatabase;
class BRecord;
namespace store_detail { class CursorImpl; }

enum PXSearchMode : int {
    searchFirst = 0,   // the first row whose first n key fields equal the buffer's
};

class BCursor {
public:
    // Opens the table file at path (ending ".DB") with index 0, the primary key; the
    // last argument must be 0. Stands before the first row. A missing file is not
    // created: stFileNotFound. A file that is no table of ours (stNotOurTable), of the
    // wrong structure (stWrongStructure), read-only (stReadOnlyFile), busy under another
    // process (stFileBusy), corrupt (stCorruptFile), or on a shared directory mounted
    // without locking (stNoNetworkLocking) leaves the cursor closed with that status.
    BCursor(BDatabase* db, const char* path, int indexId, int saveEveryChange);
    ~BCursor();
    BCursor(const BCursor&) = delete;
    BCursor& operator=(const BCursor&) = delete;

    // Closes the cursor and releases its locks; always 0.
    [[nodiscard]] Retcode close();

    // Before the first row / after the last row. 0 even on an empty table.
    [[nodiscard]] Retcode gotoBegin();
    [[nodiscard]] Retcode gotoEnd();
    // To the next row. From before-first: the first row. On the last row: 101 and stays.
    // After deleteRec: the row that followed the deleted one. Empty table: 105.
    [[nodiscard]] Retcode gotoNext();
    // To the previous row. From after-last: the last row. On the first row: 102 and stays.
    // After deleteRec: the row before the deleted one. Empty table: 105.
    [[nodiscard]] Retcode gotoPrev();

    // Fills ownRecord (or the given buffer) with the row under the cursor.
    // 410 when the cursor is on no row; 50 when the row is gone (another user deleted
    // it): the buffer is unchanged and the cursor keeps its place, so gotoNext/gotoPrev
    // reach the rows around it.
    [[nodiscard]] Retcode getRecord();
    [[nodiscard]] Retcode getRecord(BRecord* rec);

    // New row at its key place; the cursor moves onto it. stKeyViolation when the key
    // exists. insertRec and appendRec do the same.
    [[nodiscard]] Retcode insertRec(const BRecord* rec);
    [[nodiscard]] Retcode appendRec(const BRecord* rec);
    // Replaces the row under the cursor (its key may change; the cursor follows the row).
    // 9 when another session holds the row's lock, 50 when the row is gone, 410 off a row.
    [[nodiscard]] Retcode updateRec(const BRecord* rec);
    // Deletes the row under the cursor; gotoNext then reaches the row that followed,
    // gotoPrev the one before; deleting the last row leaves the cursor after the last.
    // 9 when another session holds the row's lock, 50 when the row is gone.
    [[nodiscard]] Retcode deleteRec();

    // Locks the row under the cursor for this session and returns a handle (> 0) for
    // unlockRecord; never waits: 9 at once when another session holds it. Locks are
    // released by unlockRecord, by close, and when the process ends.
    [[nodiscard]] int lockRecord();
    [[nodiscard]] Retcode unlockRecord(int handle);

    // Moves to the first row whose first n key fields equal rec's; 89 when none does
    // (the position is then unchanged).
    [[nodiscard]] Retcode searchIndex(const BRecord* rec, PXSearchMode mode, int n);

    // Takes the other cursor's place: its row, before-first or after-last. 411 when the
    // cursors are on different tables.
    [[nodiscard]] Retcode setToCursor(BCursor* other);

    // Number of rows.
    std::int32_t getRecCount();
    // Non-zero when another user has changed the table since this cursor's last refresh
    // (or its opening). One cheap query.
    int hasChanged();
    // Lets the cursor see other users' changes; keeps its place.
    [[nodiscard]] Retcode refresh();

    Retcode status = stOk;
    bool isOpen = false;
    BRecord* ownRecord = nullptr;   // owned; a record of this cursor's table

    store_detail::CursorImpl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<store_detail::CursorImpl> impl_;
};

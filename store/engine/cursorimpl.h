// The inner working of a cursor: its position, its read-ahead page and cached count,
// and the rules that step it over the rows of its table.
#pragma once

#include "store/engine/rowpage.h"
#include "store/engine/tableinfo.h"

#include <cstdint>
#include <memory>

class BDatabase;
class BRecord;

namespace store_detail {

class SqliteTable;

class CursorImpl {
public:
    CursorImpl() = default;
    ~CursorImpl();

    Retcode open(BDatabase* db, const char* path, int indexId, int saveEveryChange);
    void close();
    bool isOpen() const { return table_ != nullptr; }
    std::shared_ptr<const TableInfo> info() const;

    Retcode gotoBegin();
    Retcode gotoEnd();
    Retcode gotoNext();
    Retcode gotoPrev();
    Retcode getRecord(BRecord& rec);
    Retcode insertRec(const BRecord& rec);
    Retcode updateRec(const BRecord& rec);
    Retcode deleteRec();
    Retcode lockRecord(int& handle);
    Retcode unlockRecord(int handle);
    Retcode searchIndex(const BRecord& rec, int mode, int n);
    Retcode setToCursor(const CursorImpl& other);
    Retcode getRecCount(std::int32_t& count);
    Retcode hasChanged(int& changed);
    Retcode refresh();

private:
    // Positions: the gap is where a row was deleted (or a row that vanished); stepping
    // from it reaches the rows around its key.
    enum class Pos { beforeFirst, onRow, afterLast, gap };

    bool pageValid() const;
    Retcode fill(const Key* from, bool forward);
    Retcode emptyOr(Retcode otherwise);
    Retcode checkRecord(const BRecord& rec) const;
    Retcode rowGone(bool& gone);

    std::shared_ptr<SqliteTable> table_;
    std::shared_ptr<std::uint64_t> wanted_;   // fields getField has asked for
    std::shared_ptr<RowSource> source_;
    Pos pos_ = Pos::beforeFirst;
    Key key_{};
    RowPage page_;
    RowPage found_;   // where searchIndex reads, so that a miss leaves page_ alone
    std::size_t row_ = 0;   // the current row's index in the page, when rowInPage_
    bool rowInPage_ = false;

    // A page and a count are good while neither stamp moved: refresh() bumps the first,
    // every write of the session the table's own-write counter.
    std::uint64_t refreshStamp_ = 1;
    std::int64_t seenVersion_ = 0;
    std::int32_t count_ = 0;
    std::uint64_t countRefreshStamp_ = 0, countOwnWriteStamp_ = 0;
};

}  // namespace store_detail

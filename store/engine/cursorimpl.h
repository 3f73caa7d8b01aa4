// The inner working of a cursor: its position, its read-ahead page and cached count,
// and the rules that step it over the rows of its table.
#pragma once

#include "store/engine/rowpage.h"
#include "store/engine/tableinfo.h"
#include "store/engine/textmatch.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class BDatabase;
class BRecord;

namespace store_detail {

class StoreTable;

// The fields a cursor's pages carry: the key, and the fields read lately. A field asked
// for is carried until keepFills pages have been read since it was last asked, so that
// one whole entry read in a long walk does not widen every later page. Reads of a field
// a page carries are not seen: a field read on every row is dropped now and then and
// asked for again by the next read, one row fetch per keepFills pages.
struct WantedFields {
    static constexpr std::uint32_t keepFills = 64;
    std::uint64_t mask = 0;
    std::array<std::uint32_t, 64> askedAt{};
    std::uint32_t fills = 0;

    void want(unsigned field);
    // The fields the next page is to carry; counts the fill.
    std::uint64_t nextPage();
};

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
    Retcode gotoNext() { return step(true); }
    Retcode gotoPrev() { return step(false); }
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

    // For the store's own walks: whether the cursor stands before the first row; meet
    // the rows in another index's order from here on (stNoSuchIndex when the file lacks
    // it), keeping the place; whether the table has no row at all.
    bool beforeFirst() const { return table_ && pos_ == Pos::beforeFirst; }
    Retcode switchIndex(int index);
    Retcode isEmpty(bool& empty);
    // The rows whose text field fieldNo matches example, and whether there is any row,
    // asked of the table in one question; answered false where its engine walks instead
    // (or the field holds no text).
    Retcode countMatching(unsigned fieldNo, TextMatch match, std::string_view example, std::int32_t& rows,
                          bool& anyRow, bool& answered);

private:
    // Positions: the gap is where a row was deleted (or a row that vanished); stepping
    // from it reaches the rows around its key.
    enum class Pos { beforeFirst, onRow, afterLast, gap };

    Retcode step(bool forward);
    Retcode standAt(Pos end);
    bool pageValid() const;
    Retcode fill(const Key* from, bool forward);
    Key primary(const Key& key) const;
    Retcode emptyOr(Retcode otherwise);
    Retcode checkRecord(const BRecord& rec) const;
    Retcode rowGone(bool& gone);

    std::shared_ptr<StoreTable> table_;
    // The table's layout, fixed while it is open: read on every row of a walk, so held here.
    std::shared_ptr<const TableInfo> info_;
    std::size_t keyCount_ = 0;
    int index_ = 0;   // the order the cursor meets the rows in; key_ is in that order
    std::shared_ptr<WantedFields> wanted_;   // fields getField has asked for
    std::shared_ptr<RowSource> source_;
    Pos pos_ = Pos::beforeFirst;
    Key key_{};
    RowPage page_;
    RowPage found_;   // where searchIndex reads, so that a miss leaves page_ alone
    std::size_t row_ = 0;   // the current row's index in the page, when rowInPage_
    bool rowInPage_ = false;
    // Rows the next page reads: a walk that starts at an end reads whole pages at once;
    // one that starts at a searched row starts small and grows, since most such walks
    // (a card's entries) stop after a few rows.
    int nextRows_ = 0;

    // A page and a count are good while neither stamp moved: refresh() bumps the first,
    // every write of the session the table's own-write counter. A count also follows the
    // session's own writes, until one is taken back.
    std::uint64_t refreshStamp_ = 1;
    std::int64_t seenVersion_ = 0;
    std::int32_t count_ = 0;
    std::uint64_t countRefreshStamp_ = 0, countRollbacks_ = 0;
    std::int64_t countOwnRowsAdded_ = 0;
};

}  // namespace store_detail

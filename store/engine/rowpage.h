// A read-ahead page: a run of consecutive rows of one table, holding only the fields a
// cursor reads, in one flat buffer so that refilling it allocates nothing.
#pragma once

#include "store/engine/tableinfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace store_detail {

struct RowPage {
    struct Cell {
        std::int64_t number = 0;
        std::uint32_t offset = 0, length = 0;
        BRecord::Value::Kind kind = BRecord::Value::blank;
    };

    std::uint64_t mask = 0;       // fields held: bit i is field i (0-based)
    std::vector<int> slotOf;      // field index -> column slot, -1 when not held
    std::vector<unsigned> heldFields;   // slot -> field index
    int slots = 0;
    std::vector<Key> keys;        // ascending
    std::vector<Cell> cells;      // rows * slots
    std::string arena;

    // The key range the page is known to hold completely.
    bool loInfinite = true, hiInfinite = true;
    bool loInclusive = false, hiInclusive = false;
    Key lo{}, hi{};

    // Stamps under which the page was filled (see CursorImpl).
    std::uint64_t refreshStamp = 0, ownWriteStamp = 0;
    bool filled = false;
    // The engine's name for the next page of this walk, asked for ahead of time; 0 for
    // none. Only a refill of this page may take it, and a refresh drops it.
    std::uint64_t readAhead = 0;

    void reset(std::uint64_t newMask, std::size_t fieldCount);
    // After a page's rows were read in walking order from `from` (nullptr: from the end
    // walked away from), with `asked` rows asked for: puts them in ascending order and
    // marks the range the page holds completely.
    void finishWalk(const Key* from, bool forward, int asked);
    std::size_t rows() const { return keys.size(); }
    const Cell& cell(std::size_t row, int slot) const { return cells[row * static_cast<std::size_t>(slots) + static_cast<std::size_t>(slot)]; }
    // Copies row's held fields into values (sized to the table's fields).
    void copyRow(std::size_t row, std::vector<BRecord::Value>& values) const;

    // Answers for a key from the page when its range allows; found is the row index.
    enum class Answer { unknown, none, found };
    Answer next(const Key* after, std::size_t keyCount, std::size_t& row) const;    // after == nullptr: from the start
    Answer prev(const Key* before, std::size_t keyCount, std::size_t& row) const;   // before == nullptr: from the end
    Answer find(const Key& key, std::size_t keyCount, std::size_t& row) const;
};

}  // namespace store_detail

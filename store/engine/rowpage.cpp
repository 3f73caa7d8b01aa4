/*
 * Holds a run of rows in key order and answers lookups from it where the run is known to have no
 * gaps. A page is reset for a set of fields, filled with rows, then completed by finishWalk, which
 * puts them in ascending order and records the range covered. next, prev and find check that range
 * first: a key absent inside it is none, while beyond it the answer is unknown and the table has
 * to be asked. Until finishWalk has run they answer unknown.
 */
#include "store/engine/rowpage.h"

#include <algorithm>

namespace store_detail {

void RowPage::finishWalk(const Key* from, bool forward, int asked)
{
    // Fewer rows than asked for means the walk reached the table's end, so that side becomes
    // infinite. A full page stops at its last row, whether or not more follow; asked must be above
    // zero for that row to exist.
    const bool full = keys.size() == static_cast<std::size_t>(asked);
    if (!forward) {
        std::reverse(keys.begin(), keys.end());
        const std::size_t count = keys.size();
        const auto width = static_cast<std::size_t>(slots);
        // Swaps whole rows from both ends: of 5 rows, 0 trades with 4 and 1 with 3, and 2 stays.
        // The text in arena need not move, as cells refer to it by offset.
        for (std::size_t r = 0; r < count / 2; ++r)
            std::swap_ranges(cells.begin() + static_cast<std::ptrdiff_t>(r * width),
                             cells.begin() + static_cast<std::ptrdiff_t>((r + 1) * width),
                             cells.begin() + static_cast<std::ptrdiff_t>((count - 1 - r) * width));
    }
    // from itself is not among the rows read, so its side is exclusive. Walking forward from 10
    // for 3 rows and getting 12, 15, 20 covers everything above 10 up to and including 20.
    if (forward) {
        loInfinite = from == nullptr;
        loInclusive = false;
        if (from)
            lo = *from;
        hiInfinite = !full;
        hiInclusive = true;
        if (full)
            hi = keys.back();
    } else {
        hiInfinite = from == nullptr;
        hiInclusive = false;
        if (from)
            hi = *from;
        loInfinite = !full;
        loInclusive = true;
        if (full)
            lo = keys.front();
    }
    filled = true;
}

void RowPage::reset(std::uint64_t newMask, std::size_t fieldCount)
{
    // Most pages of a cursor hold the fields the last one held.
    if (newMask != mask || slotOf.size() != fieldCount) {
        mask = newMask;
        slotOf.assign(fieldCount, -1);
        slots = 0;
        heldFields.clear();
        // A mask of binary 1010 over 4 fields gives slotOf -1, 0, -1, 1 and heldFields 1, 3. The
        // 64-bit mask limits fieldCount to 64.
        for (std::size_t f = 0; f < fieldCount; ++f)
            if (mask & (std::uint64_t{1} << f)) {
                slotOf[f] = slots++;
                heldFields.push_back(static_cast<unsigned>(f));
            }
    }
    // The range bounds keep their old values; filled being false stops the lookups from using
    // them.
    keys.clear();
    cells.clear();
    arena.clear();
    filled = false;
    readAhead = 0;
}

// Fields the page does not hold keep what values had in them.
void RowPage::copyRow(std::size_t row, std::vector<BRecord::Value>& values) const
{
    const Cell* cells = &cell(row, 0);
    for (int s = 0; s < slots; ++s) {
        const unsigned f = heldFields[static_cast<std::size_t>(s)];
        if (f >= values.size())
            continue;
        const Cell& c = cells[s];
        BRecord::Value& v = values[f];
        v.kind = c.kind;
        v.number = c.number;
        if (c.kind == BRecord::Value::text)
            v.str.assign(arena.data() + c.offset, c.length);
        else
            v.str.clear();
    }
}

namespace {

bool lessKey(const Key& a, const Key& b, std::size_t n) { return compareKeys(a, b, n) < 0; }

}  // namespace

RowPage::Answer RowPage::next(const Key* after, std::size_t n, std::size_t& row) const
{
    if (!filled)
        return Answer::unknown;
    // Every row between `after` and the answer must lie in the page's range.
    if (!loInfinite && (after == nullptr || compareKeys(lo, *after, n) > 0))
        return Answer::unknown;
    // With 12, 15, 20 held for the range above 10 up to 20, after 12 gives 15, after 20 is
    // unknown, and after 8 was already refused because a 9 may exist.
    auto it = after ? std::upper_bound(keys.begin(), keys.end(), *after,
                                       [n](const Key& a, const Key& b) { return lessKey(a, b, n); })
                    : keys.begin();
    if (it != keys.end()) {
        row = static_cast<std::size_t>(it - keys.begin());
        return Answer::found;
    }
    return hiInfinite ? Answer::none : Answer::unknown;
}

RowPage::Answer RowPage::prev(const Key* before, std::size_t n, std::size_t& row) const
{
    if (!filled)
        return Answer::unknown;
    if (!hiInfinite && (before == nullptr || compareKeys(hi, *before, n) < 0))
        return Answer::unknown;
    // lower_bound gives the first key not below before, so the answer is the row in front of it.
    auto it = before ? std::lower_bound(keys.begin(), keys.end(), *before,
                                        [n](const Key& a, const Key& b) { return lessKey(a, b, n); })
                     : keys.end();
    if (it != keys.begin()) {
        row = static_cast<std::size_t>(it - keys.begin()) - 1;
        return Answer::found;
    }
    return loInfinite ? Answer::none : Answer::unknown;
}

RowPage::Answer RowPage::find(const Key& key, std::size_t n, std::size_t& row) const
{
    if (!filled)
        return Answer::unknown;
    // A bound counts as covered only when inclusive: above 10 up to 20, key 10 is unknown, 13
    // without a row is none.
    if (!loInfinite) {
        const int c = compareKeys(key, lo, n);
        if (c < 0 || (c == 0 && !loInclusive))
            return Answer::unknown;
    }
    if (!hiInfinite) {
        const int c = compareKeys(key, hi, n);
        if (c > 0 || (c == 0 && !hiInclusive))
            return Answer::unknown;
    }
    auto it = std::lower_bound(keys.begin(), keys.end(), key,
                               [n](const Key& a, const Key& b) { return lessKey(a, b, n); });
    if (it != keys.end() && compareKeys(*it, key, n) == 0) {
        row = static_cast<std::size_t>(it - keys.begin());
        return Answer::found;
    }
    return Answer::none;
}

}  // namespace store_detail

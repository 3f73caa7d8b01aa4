#include "search/findcount.h"

#include "search/matching.h"
#include "store/engine/asciicase.h"
#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "store/engine/cursorimpl.h"
#include "store/engine/tablewalk.h"

#include <optional>
#include <string>

namespace {

std::optional<store_detail::TextMatch> textMatch(int matchKind)
{
    switch (matchKind) {
    case FirstLetter: return store_detail::TextMatch::firstCharacter;
    case Contains: return store_detail::TextMatch::contains;
    case ExactMatch: return store_detail::TextMatch::equals;
    case BeginsWith: return store_detail::TextMatch::beginsWith;
    default: return std::nullopt;
    }
}

// The whole table's count in one question where its engine asks it so (a server ships
// no rows for it); answered false where the walk is to count. Leaves the cursor at the
// end of the table, as the walk does.
bool askTable(BCursor& cursor, const TSearchSpec& query, unsigned fieldNo, const StatusCheck& check,
              std::int32_t& count, bool& answered)
{
    answered = false;
    const auto match = textMatch(query.matchKind);
    if (!match)
        return true;
    const std::string_view example =
        *match == store_detail::TextMatch::firstCharacter ? firstCharacter(query.example) : query.example;
    std::int32_t rows = 0;
    bool any = false;
    if (!check(cursor.impl()->countMatching(fieldNo, *match, example, rows, any, answered)))
        return false;
    if (!answered)
        return true;
    // A count over no cards is told to the user as the walk tells it.
    if (!any)
        return check(stTableEmpty);
    count += rows;
    return check(cursor.gotoEnd());
}

}  // namespace

bool countMatchingCards(BCursor& cursor, const TSearchSpec& query, const StatusCheck& check,
                        std::int32_t& count)
{
    // Every card matches: the table's kept count answers without a walk. No cards are
    // walked over, so that an empty table is told as the walk tells it.
    if (query.browseAll) {
        const std::int32_t cards = cursor.getRecCount();
        if (!check(cursor.status))
            return false;
        if (cards > 0) {
            count += cards;
            return true;
        }
    }
    const unsigned fieldNo = query.fieldNo > 0 ? static_cast<unsigned>(query.fieldNo) : 0;
    if (!query.browseAll && cursor.impl() && cursor.impl()->beforeFirst()) {
        bool answered = false;
        if (!askTable(cursor, query, fieldNo, check, count, answered))
            return false;
        if (answered)
            return true;
    }
    std::string value;
    // A count over no cards is told to the user as the store's own status.
    return walkRecords(cursor, EmptyTable::isError, check, [&](BRecord& card) {
        if (query.browseAll) {
            ++count;
            return true;
        }
        int blank = 0;
        if (!check(card.getField(fieldNo, value, blank)))
            return false;
        if (valueMatches(store_text::lowerAscii(value), query.matchKind, query.example))
            ++count;
        return true;
    }) == WalkEnd::end;
}

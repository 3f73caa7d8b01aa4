// Shared by the store tests: an engine, a session and cursors on a TableDir's tables.
#pragma once

#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/cards/schema.h"
#include "tests/support/tablefixture.h"

#include <cstdint>
#include <string>

struct StoreSession {
    BEngine engine{bEngineShared};
    BDatabase db{&engine};
};

// The card number of the cursor's current row, or the status getRecord met, as text.
inline std::string currentKey(BCursor& c)
{
    BRecord rec(&c);
    if (Retcode r = c.getRecord(&rec); r != stOk)
        return std::to_string(r);
    std::int32_t no = 0;
    int blank = 0;
    if (Retcode r = rec.getField(1, no, blank); r != stOk)
        return std::to_string(r);
    return std::to_string(no);
}

inline std::vector<CardRow> cardsNumbered(std::initializer_list<std::int32_t> numbers)
{
    std::vector<CardRow> rows;
    for (auto n : numbers) {
        CardRow r;
        r.cardNo = n;
        r.firstName = "F" + std::to_string(n);
        r.surname = "S" + std::to_string(n);
        rows.push_back(r);
    }
    return rows;
}

// Shared by the store tests: each case on both engines, with a session and cursors on a
// fresh pair of tables.
#pragma once

#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/cards/schema.h"
#include "tests/support/enginetables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// The first status that is not stOk, else stOk (the calls run in the order given).
inline Retcode firstFailure(std::initializer_list<Retcode> statuses)
{
    for (Retcode r : statuses)
        if (r != stOk)
            return r;
    return stOk;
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

// A case run on each engine, on a fresh pair of tables.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    std::unique_ptr<CardTables> tables = makeTables(GetParam());
    CardTables& t = *tables;
};

// Whether the cursor learns of another user's change within two seconds: the server
// tells its clients a little after the commit, a table file at once.
inline bool seesChange(BCursor& c)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (c.hasChanged() != 1) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The find dialog's count and its first hit on both engines: the server answers the
// count in one query, the file engine walks, and both must match the same cards.
#include "search/findcount.h"
#include "search/searchstepper.h"
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "tests/support/enginetables.h"
#include "winkit/scriptedplatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    std::int16_t matchKind;
    const char* example;
    std::int32_t count;
    std::int32_t firstHit;   // 0: none
};

// Surnames by card number; 8 holds "" as another program may store it, 9 NULL.
const char* const surnames[] = {"Miller", "MILLER", "miller ", "\xc3\x89mile" /* Émile */,
                                "\xc3\xa9mile" /* émile */, "M\xc3\xbcller" /* Müller */,
                                "M\xc3\x9cLLER" /* MÜLLER */, nullptr, nullptr,
                                "\xf0\x9f\x98\x80Smile", "Moore"};

const Case cases[] = {
    {Contains, "er", 5, 1},
    {Contains, "\xc3\xa9", 1, 5},            // é: not É, which only A-Z lowering leaves alone
    {Contains, "MIL", 0, 0},                 // an example not in lower case matches nothing
    {Contains, "smile", 1, 10},
    {Contains, "", 11, 1},
    {FirstLetter, "m", 6, 1},
    {FirstLetter, "\xc3\xa9x", 1, 5},        // the whole first character of the example
    {FirstLetter, "\xf0\x9f\x98\x80", 1, 10},
    {FirstLetter, "", 2, 8},
    {ExactMatch, "miller", 2, 1},            // the stored trailing blank counts
    {ExactMatch, "", 2, 8},                  // "" and NULL alike
    {BeginsWith, "m\xc3\xbc", 1, 6},         // MÜLLER lowers to mÜller
    {BeginsWith, "", 11, 1},
    {9, "m", 0, 0},                          // no such kind
};

class FindCount : public ::testing::TestWithParam<Engine> {
protected:
    std::unique_ptr<CardTables> tables = makeTables(GetParam());
    wk::ScriptedPlatform platform;
};

TEST_P(FindCount, EachMatchKindCountsAndFindsTheSameCardsOnEitherEngine)
{
    std::vector<CardRow> rows;
    for (std::int32_t no = 1; no <= 11; ++no)
        if (surnames[no - 1])
            rows.push_back(cardRow(no, "F", surnames[no - 1]));
    tables->addCards(rows);
    tables->exec("INSERT INTO CARDS (CardNo, FirstName, Surname) VALUES (8, 'F', '');"
                 "INSERT INTO CARDS (CardNo, FirstName) VALUES (9, 'F');");
    BEngine engine(bEngineShared);
    BDatabase db(&engine);
    BCursor scan(&db, tables->cardsPath.c_str(), 0, 0), target(&db, tables->cardsPath.c_str(), 0, 0);
    ASSERT_EQ(scan.status, stOk);
    std::vector<int> reported;
    auto check = [&](int code) {
        if (code != stOk)
            reported.push_back(code);
        return code == stOk;
    };
    TSearchStepper stepper(scan, check);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.matchKind << " example \"" << c.example << "\"");
        TSearchSpec q;
        q.fieldNo = 3;
        q.matchKind = c.matchKind;
        q.example = c.example;
        q.browseAll = 0;
        q.forward = 1;
        std::int32_t count = 0;
        ASSERT_EQ(scan.gotoBegin(), stOk);
        EXPECT_TRUE(countMatchingCards(scan, q, check, count));
        EXPECT_EQ(count, c.count);
        std::int32_t first = 0;
        if (stepper.SearchFromStart(target, q)) {
            int blank = 0;
            EXPECT_EQ(target.getRecord(), stOk);
            EXPECT_EQ(target.ownRecord->getField(1, first, blank), stOk);
        }
        EXPECT_EQ(first, c.firstHit);
    }
    EXPECT_TRUE(reported.empty());

    // From a card on, the rest of the table is walked on either engine.
    TSearchSpec q;
    q.fieldNo = 3;
    q.matchKind = Contains;
    q.example = "er";
    q.browseAll = 0;
    ASSERT_EQ(scan.gotoBegin(), stOk);
    ASSERT_EQ(scan.gotoNext(), stOk);
    std::int32_t rest = 0;
    EXPECT_TRUE(countMatchingCards(scan, q, check, rest));
    EXPECT_EQ(rest, 4);
}

TEST_P(FindCount, AnEmptyTableIsToldAsTheWalkTellsIt)
{
    BEngine engine(bEngineShared);
    BDatabase db(&engine);
    BCursor scan(&db, tables->cardsPath.c_str(), 0, 0);
    ASSERT_EQ(scan.status, stOk);
    std::vector<int> reported;
    TSearchSpec q;
    q.fieldNo = 3;
    q.matchKind = Contains;
    q.example = "er";
    q.browseAll = 0;
    std::int32_t count = 0;
    EXPECT_FALSE(countMatchingCards(scan, q, [&](int code) {
        if (code != stOk)
            reported.push_back(code);
        return code == stOk;
    }, count));
    EXPECT_EQ(reported, std::vector<int>{stTableEmpty});
    EXPECT_EQ(count, 0);
}

INSTANTIATE_ON_ENGINES(FindCount);

}  // namespace

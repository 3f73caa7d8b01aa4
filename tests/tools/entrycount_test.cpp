// The most entries of a card, which a CSV export's columns are made for: told at once
// where one card holds every entry number in use, counted row by row otherwise, and the
// same either way.
#include "store/bulk/bulkread.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* what;
    const char* rows;   // TEL rows as (entry number, card number)
    bool knownAtOnce;
    std::int64_t most;
};

TEST(EntryCount, ToldAtOnceOnlyWhereACardHoldsEveryEntryNumber)
{
    const Case cases[] = {
        {"no entries", "", true, 0},
        {"numbers from 1", "(1, 1), (2, 1), (3, 1), (1, 2), (1, 3), (2, 3)", true, 3},
        {"a gap on every card", "(1, 1), (2, 1), (3, 2), (1, 3)", false, 2},
        {"keys that do not count", "(1, 1), (2, 1), (1.5, 1), ('e', 1), (40000, 1), (1, 2)", true, 2},
        {"negative numbers", "(-5, 1), (1, 1), (1, 2)", true, 2},
        {"the full card beyond 32 bits", "(1, 1099511627776), (2, 1099511627776), (1, 3), (2, 7.5)", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableDir dir;
        std::string sql = "PRAGMA ignore_check_constraints = 1;\n";
        if (*c.rows)
            sql += std::string("INSERT INTO TEL (EntryNo, CardNo) VALUES ") + c.rows + ";\n";
        ASSERT_EQ(sqlite3Tool(dir.telPath, sql), 0);
        bulkload::BulkReader reader;
        ASSERT_EQ(reader.begin(dir.cardsPath, dir.telPath), stOk);
        std::int64_t atOnce = -1, counted = -1, most = -1;
        bool known = false;
        ASSERT_EQ(reader.mostTelRowsOfACardAtOnce(atOnce, known), stOk);
        ASSERT_EQ(reader.mostTelRowsOfACardIn({}, counted), stOk);
        ASSERT_EQ(reader.mostTelRowsOfACard(most), stOk);
        EXPECT_EQ(known, c.knownAtOnce);
        EXPECT_EQ(counted, c.most);
        EXPECT_EQ(most, c.most);
        if (known) {
            EXPECT_EQ(atOnce, c.most);
        }
    }
}

}  // namespace

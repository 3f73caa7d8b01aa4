// TEL's rows of a range of cards read along its key, in runs of one entry number merged:
// the same rows in the same order as through the index by card, whatever the keys that
// another program stored, and however many entry numbers have runs of their own.
#include "store/bulk/bulkread.h"
#include "store/bulk/telkeyruns.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(const bulkload::StoredRow& row)
{
    std::string out;
    for (const bulkload::StoredValue& v : row) {
        out += std::to_string(static_cast<int>(v.type)) + ":";
        out += v.type == bulkload::StoredValue::Type::integer ? std::to_string(v.number) : v.bytes;
        out += ' ';
    }
    return out + "\n";
}

std::string drained(bulkload::RowSource& rows)
{
    std::string out;
    for (;;) {
        bool more = false;
        EXPECT_EQ(rows.next(more), stOk);
        if (!more)
            return out;
        out += text(rows.row());
    }
}

class IndexRows final : public bulkload::RowSource {
public:
    Retcode next(bool& more) override { return stream.next(more); }
    const bulkload::StoredRow& row() const override { return stream.row(); }
    bulkload::RowStream stream;
};

TEST(TelKeyRuns, GiveEachRangesRowsAsTheIndexByCardDoes)
{
    TableDir dir;
    std::string tels = "PRAGMA ignore_check_constraints = 1;\nINSERT INTO TEL VALUES (1, 1, 'n', 'v', NULL, 'N')";
    for (int card = 2; card <= 40; ++card)
        for (int entry = 1; entry <= (card == 7 ? 20 : card % 4 + 1); ++entry)
            tels += ",\n (" + std::to_string(entry) + ", " + std::to_string(card) + ", 'n" + std::to_string(card) +
                    "', 'v', NULL, 'N')";
    // Keys of every kind SQLite orders: negative, beyond their fields, reals, texts, blobs.
    tels += ",\n (1.5, 3, 'r', 'v', NULL, 'N'), ('e', 4, 't', 'v', NULL, 'N'), (x'01', 5, 'b', 'v', NULL, 'N'),"
            "\n (-3, 6, 'neg', 'v', NULL, 'N'), (40000, 8, 'big', 'v', NULL, 'N'), (2, 2.5, 'rc', 'v', NULL, 'N'),"
            "\n (1, 'c', 'tc', 'v', NULL, 'N'), (1, x'00', 'bc', 'v', NULL, 'N'), (3, -7, 'below', 'v', NULL, 'N'),"
            "\n (1, 1099511627776, 'huge', 'v', NULL, 'N'), (2, 9.5, 'r9', 'v', NULL, 'N'), ('e', 'c', 'tt', 'v', NULL, 'N');\n";
    ASSERT_EQ(sqlite3Tool(dir.telPath, tels), 0);

    bulkload::BulkReader reader;
    ASSERT_EQ(reader.begin(dir.cardsPath, dir.telPath), stOk);
    const bulkload::CardRange ranges[] = {{}, {10, {}}, {{}, 10}, {3, 8}, {7, 8}, {9, 10}, {100, 200}};
    for (const std::size_t runs : {std::size_t{1}, std::size_t{2}, bulkload::TelKeyRuns::defaultRuns}) {
        bulkload::TelKeyRuns keyRuns;
        bool usable = false;
        ASSERT_EQ(keyRuns.begin(reader, usable, runs), stOk);
        ASSERT_TRUE(usable);
        for (const bulkload::CardRange& range : ranges) {
            SCOPED_TRACE(std::to_string(runs) + " runs, from " + std::to_string(range.from.value_or(-1)) + " to " +
                         std::to_string(range.to.value_or(-1)));
            IndexRows byIndex;
            ASSERT_EQ(reader.telRowsByCardIn(range, byIndex.stream), stOk);
            const std::string expected = drained(byIndex);
            ASSERT_EQ(keyRuns.startRange(range), stOk);
            EXPECT_EQ(drained(keyRuns), expected);
            if (!range.from && !range.to) {
                EXPECT_NE(expected.find("1:-7 "), std::string::npos);
            }
        }
    }
}

}  // namespace

// An export of many cards, walked in parts by several threads: the file and the notes
// must be the ones a single walk gives, whatever the rows at the parts' edges, and a
// stop or a failed write must leave no file behind.
#include "store/bulk/bulkread.h"
#include "tests/support/tablefixture.h"
#include "tools/tables/fill.h"
#include "transfer/export.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Sample cards enough for several parts, with what breaks the rules or the pattern at
// and between the parts' edges (a part holds 2,048 cards): cards deleted with their
// entries left behind, keys that are no whole number, entries and values at fault, and
// entries of no card below the first card and beyond the last.
void fillManyCards(TableDir& dir)
{
    std::string error;
    ASSERT_EQ(fillTables(dir.cardsPath, 7000, 3, error), stOk) << error;
    dir.exec("DELETE FROM CARDS WHERE CardNo BETWEEN 2040 AND 2060 OR CardNo BETWEEN 4090 AND 4100");
    const std::string cards =
        "PRAGMA ignore_check_constraints = 1;\n"
        "INSERT INTO CARDS (CardNo, FirstName, Surname, Notes) VALUES\n"
        " (2049.5, 'Half', NULL, NULL), ('x7', 'TextKey', NULL, NULL), (1099511627776, 'Huge', NULL, NULL),\n"
        " (4101.5, 'Bell', 'Ring' || char(7), 'esc' || char(27));\n"
        "UPDATE CARDS SET Surname = CAST(x'416EC3' AS TEXT) WHERE CardNo = 2061;\n"
        "UPDATE CARDS SET Company = x'00FF' WHERE CardNo = 6145;\n";
    const std::string tels =
        "PRAGMA ignore_check_constraints = 1;\n"
        "INSERT INTO TEL VALUES (1, -5, 'before', 'v', NULL, 'N'), (9, 2049.5, '555', 'v', NULL, 'N'),\n"
        " (40000, 4097, '557', 'v', NULL, 'N'), ('e', 4102, '558', 'v', NULL, 'N'),\n"
        " (9, 2061, '556' || char(27), 'vf', x'01', 'N'), (1, 'c', '559', 'v', NULL, 'N'),\n"
        " (1, 9000, 'beyond', 'v', NULL, 'N'), (2, 9000, 'beyond', 'f', NULL, 'N');\n";
    ASSERT_EQ(sqlite3Tool(dir.cardsPath, cards), 0);
    ASSERT_EQ(sqlite3Tool(dir.telPath, tels), 0);
}

struct Exported {
    std::string bytes;
    ExportSummary summary;
    long progressCalls = 0;
};

Exported exported(const TableDir& dir, ExportFormat format)
{
    Exported e;
    const std::string file = dir.dir + "/out";
    std::string error;
    EXPECT_EQ(exportTables(dir.cardsPath, format, file, e.summary, error,
                           [&](std::int64_t, std::int64_t) { return ++e.progressCalls > 0; }),
              stOk)
        << error;
    e.bytes = fileBytes(file);
    return e;
}

std::vector<std::string> temporaryFiles(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> found;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0)
                found.emplace_back(e->d_name);
        closedir(d);
    }
    return found;
}

TEST(ExportParts, ManyCardsInPartsWriteWhatOneWalkWrites)
{
    TableDir dir;
    fillManyCards(dir);
    for (const ExportFormat format : {ExportFormat::vcard4, ExportFormat::vcard21, ExportFormat::csv}) {
        SCOPED_TRACE(static_cast<int>(format));
        const Exported parts = exported(dir, format);
        // Progress hears of each part, not of each card: the parts were walked.
        EXPECT_LT(parts.progressCalls, 20);
        // Without the index by card there are no parts: one walk of the sorted entries.
        dir.exec("DROP INDEX TEL_ByCard");
        const Exported one = exported(dir, format);
        dir.exec("CREATE INDEX TEL_ByCard ON TEL (CardNo, EntryNo)");
        EXPECT_GT(one.progressCalls, 6000);

        EXPECT_EQ(parts.bytes.size(), one.bytes.size());
        EXPECT_TRUE(parts.bytes == one.bytes);
        EXPECT_EQ(parts.summary.cards, one.summary.cards);
        EXPECT_EQ(parts.summary.entries, one.summary.entries);
        EXPECT_EQ(parts.summary.mended, one.summary.mended);
        EXPECT_EQ(parts.summary.leftOut, one.summary.leftOut);
        EXPECT_EQ(parts.summary.notes, one.summary.notes);
        EXPECT_EQ(one.summary.cards, 7000 - 32);
        EXPECT_EQ(one.summary.leftOut, 8);   // four cards' keys, four entries' keys
        EXPECT_EQ(one.summary.mended, 3);
    }
}

// A CSV row has room for the most entries of a card. Where no card holds every entry
// number in use, that is counted from every row, in parts as in one walk.
TEST(ExportParts, CsvRowsHaveRoomForTheMostEntriesOfACard)
{
    TableDir dir;
    fillManyCards(dir);
    const std::pair<const char*, bool> cases[] = {
        {"(1, 10), (2, 10), (3, 10), (4, 10), (5, 10), (6, 10), (9, 10)", true},
        {"(9, 6000), (30, 6000), (31, 5000)", false},
    };
    for (const auto& [wider, knownAtOnce] : cases) {
        SCOPED_TRACE(wider);
        ASSERT_EQ(sqlite3Tool(dir.telPath, std::string("INSERT INTO TEL (EntryNo, CardNo, Number) SELECT column1, "
                                                       "column2, 'w' FROM (VALUES ") +
                                               wider + ") WHERE true ON CONFLICT DO NOTHING;\n"),
                  0);
        std::string most = dir.query("SELECT max(n) FROM (SELECT count(*) AS n FROM TEL WHERE "
                                           "typeof(CardNo) = 'integer' AND typeof(EntryNo) = 'integer' AND "
                                           "EntryNo BETWEEN -32768 AND 32767 GROUP BY CardNo)");
        most.erase(most.find_last_not_of('\n') + 1);
        {
            bulkload::BulkReader reader;
            ASSERT_EQ(reader.begin(dir.cardsPath, dir.telPath), stOk);
            std::int64_t atOnce = 0;
            bool known = false;
            ASSERT_EQ(reader.mostTelRowsOfACardAtOnce(atOnce, known), stOk);
            EXPECT_EQ(known, knownAtOnce);
        }
        const Exported parts = exported(dir, ExportFormat::csv);
        dir.exec("DROP INDEX TEL_ByCard");
        const Exported one = exported(dir, ExportFormat::csv);
        dir.exec("CREATE INDEX TEL_ByCard ON TEL (CardNo, EntryNo)");
        EXPECT_TRUE(parts.bytes == one.bytes);
        const std::string header = parts.bytes.substr(0, parts.bytes.find('\r'));
        EXPECT_NE(header.find(",Tel " + most + " Default"), std::string::npos) << most << " " << header;
        EXPECT_EQ(header.find(",Tel " + std::to_string(std::stoi(most) + 1) + " "), std::string::npos) << header;
    }
}

TEST(ExportParts, AStopOrAFailedWriteLeavesNoFile)
{
    TableDir dir;
    std::string error;
    ASSERT_EQ(fillTables(dir.cardsPath, 7000, 5, error), stOk) << error;
    const std::string file = dir.dir + "/cards.vcf";
    std::ofstream(file) << "earlier";

    std::vector<std::int64_t> heard;
    ExportSummary summary;
    EXPECT_EQ(exportTables(dir.cardsPath, ExportFormat::vcard4, file, summary, error,
                           [&](std::int64_t done, std::int64_t) {
                               heard.push_back(done);
                               return done < 4096;
                           }),
              stOk)
        << error;
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(heard, (std::vector<std::int64_t>{0, 2048, 4096}));
    EXPECT_EQ(fileBytes(file), "earlier");
    EXPECT_EQ(temporaryFiles(dir.dir, "cards.vcf."), std::vector<std::string>{});

    // A device is written through: its failure ends the export while parts are walked.
    summary = {};
    EXPECT_EQ(exportTables(dir.cardsPath, ExportFormat::csv, "/dev/full", summary, error), stIoError);
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_FALSE(summary.cancelled);
}

}  // namespace

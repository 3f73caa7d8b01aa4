#include "store/engine/bstatus.h"
#include "tests/support/tablefixture.h"
#include "tests/tools/runtool.h"
#include "tools/tables/check.h"
#include "tools/tables/create.h"
#include "tools/tables/fill.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

CardRow cardRow(std::int32_t cardNo, const std::string& firstName)
{
    CardRow r;
    r.cardNo = cardNo;
    r.firstName = firstName;
    return r;
}

TelRow telRow(std::int16_t entryNo, std::int32_t cardNo, const std::string& number)
{
    TelRow r;
    r.entryNo = entryNo;
    r.cardNo = cardNo;
    r.number = number;
    return r;
}

std::string query(const std::string& path, const std::string& sql)
{
    std::string out;
    EXPECT_EQ(sqlite3Tool(path, sql, &out), 0) << out;
    return out;
}

TEST(CreateTables, MakesBothTablesAndOverwritesNothing)
{
    TableDir dir(false);
    bool telExisted = true;
    std::string error;
    ASSERT_EQ(createTables(dir.cardsPath, telExisted, error), stOk) << error;
    EXPECT_FALSE(telExisted);
    EXPECT_EQ(query(dir.cardsPath, "SELECT count(*) FROM CARDS;"), "0\n");
    EXPECT_EQ(query(dir.telPath, "SELECT count(*) FROM TEL;"), "0\n");

    // Again on the same path: refused, nothing touched.
    dir.addCards({cardRow(1, "Anna")});
    const std::string cardsBytes = fileBytes(dir.cardsPath);
    EXPECT_EQ(createTables(dir.cardsPath, telExisted, error), stBadPath);
    EXPECT_NE(error.find(dir.cardsPath), std::string::npos) << error;
    EXPECT_EQ(fileBytes(dir.cardsPath), cardsBytes);

    // A second cards table in the directory shares the existing TEL.DB and leaves it be.
    dir.addTels({telRow(1, 1, "555")});
    const std::string telBytes = fileBytes(dir.telPath);
    ASSERT_EQ(createTables(dir.dir + "/FRIENDS.DB", telExisted, error), stOk) << error;
    EXPECT_TRUE(telExisted);
    EXPECT_EQ(fileBytes(dir.telPath), telBytes);
}

TEST(CreateTables, RefusesWhatIsNoTelephoneTableOrNoCardsPath)
{
    TableDir dir(false);
    { std::ofstream(dir.telPath) << "not a table"; }
    bool telExisted = false;
    std::string error;
    EXPECT_NE(createTables(dir.cardsPath, telExisted, error), stOk);
    EXPECT_NE(error.find(dir.telPath), std::string::npos) << error;
    EXPECT_EQ(fileBytes(dir.telPath), "not a table");
    EXPECT_EQ(fileBytes(dir.cardsPath), "");   // not made

    TableDir other(false);
    EXPECT_EQ(createTables(other.telPath, telExisted, error), stBadPath);   // the cards table cannot be TEL.DB
    EXPECT_EQ(createTables(other.dir + "/missing/CARDS.DB", telExisted, error), stFileNotFound) << error;
    EXPECT_NE(error.find("missing/CARDS.DB"), std::string::npos) << error;
}

// SQLite reads a name starting with "file:" as a URI; to the tool it is a file name like
// any other, and the database the URI would name is left alone.
TEST(CreateTables, ANameThatLooksLikeAUriIsAFileName)
{
    TableDir dir(false);
    const std::string foreign = dir.dir + "/notes.db";
    ASSERT_EQ(sqlite3Tool(foreign, "CREATE TABLE notes (line TEXT);"), 0);
    const std::string foreignBytes = fileBytes(foreign);
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.dir.c_str()), 0);
    bool telExisted = true;
    std::string error;
    const Retcode rc = createTables("file:notes.db", telExisted, error);
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_EQ(rc, stOk) << error;
    EXPECT_TRUE(fileBytes(foreign) == foreignBytes) << "the database the URI names was changed";
    EXPECT_EQ(query(dir.dir + "/file:notes.db", "SELECT count(*) FROM CARDS;"), "0\n");
    EXPECT_EQ(query(dir.telPath, "SELECT count(*) FROM TEL;"), "0\n");
}

TEST(FillTables, MakesPlausibleCardsThatKeepTheTablesRules)
{
    TableDir dir;
    std::string error;
    ASSERT_EQ(fillTables(dir.cardsPath, 1000, 1, error), stOk) << error;

    const std::string attach = "ATTACH '" + dir.telPath + "' AS t;\n";
    EXPECT_EQ(query(dir.cardsPath, "SELECT count(*), min(CardNo), max(CardNo) FROM CARDS;"), "1000|1|1000\n");
    // Exactly one default per card, and field 5 is its number with the first letter raised.
    EXPECT_EQ(query(dir.cardsPath, attach + "SELECT count(*) FROM CARDS c WHERE (SELECT count(*) FROM t.TEL e "
                                            "WHERE e.CardNo = c.CardNo AND e.IsDefault = 'Y') != 1;"),
              "0\n");
    EXPECT_EQ(query(dir.cardsPath, attach + "SELECT count(*) FROM CARDS c JOIN t.TEL e ON e.CardNo = c.CardNo "
                                            "AND e.IsDefault = 'Y' WHERE c.Tel IS NOT "
                                            "upper(substr(e.Number, 1, 1)) || substr(e.Number, 2);"),
              "0\n");
    // One to four entries numbered 1..k, of every kind; e-mail entries look like addresses.
    EXPECT_EQ(query(dir.telPath, "SELECT count(*) FROM (SELECT count(*) n, min(EntryNo) lo, max(EntryNo) hi "
                                 "FROM TEL GROUP BY CardNo) WHERE n < 1 OR n > 4 OR lo != 1 OR hi != n;"),
              "0\n");
    EXPECT_EQ(query(dir.telPath, "SELECT count(DISTINCT CardNo), group_concat(DISTINCT Kind) FROM "
                                 "(SELECT * FROM TEL ORDER BY Kind);"),
              "1000|e,f,o,v\n");
    EXPECT_EQ(query(dir.telPath, "SELECT count(*) FROM TEL WHERE Kind = 'e' AND Number NOT GLOB '?*@?*.?*';"), "0\n");
    EXPECT_EQ(query(dir.telPath, "SELECT count(*) > 1000 FROM TEL;"), "1\n");
    // Variety: accented names, notes with line breaks, blank fields.
    EXPECT_EQ(query(dir.cardsPath, "SELECT count(*) > 0 FROM CARDS WHERE FirstName GLOB '*[^ -~]*' OR "
                                   "Surname GLOB '*[^ -~]*';"),
              "1\n");
    EXPECT_EQ(query(dir.cardsPath, "SELECT count(*) > 0 FROM CARDS WHERE instr(Notes, char(10)) > 0;"), "1\n");
    EXPECT_EQ(query(dir.cardsPath, "SELECT count(*) > 0, count(*) < 1000 FROM CARDS WHERE Company IS NULL;"),
              "1|1\n");
    EXPECT_EQ(query(dir.cardsPath, "SELECT count(DISTINCT FirstName) > 20, count(DISTINCT City) > 5 FROM CARDS;"),
              "1|1\n");

    CheckReport report;
    ASSERT_EQ(checkTables(dir.cardsPath, report, error), stOk) << error;
    EXPECT_EQ(report.cards, 1000);
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();

    // Filling again goes on after the highest card.
    ASSERT_EQ(fillTables(dir.cardsPath, 5, 1, error), stOk) << error;
    EXPECT_EQ(query(dir.cardsPath, "SELECT count(*), max(CardNo) FROM CARDS;"), "1005|1005\n");
}

TEST(FillTables, TheSameSeedGivesTheSameCards)
{
    TableDir a, b, c;
    std::string error;
    ASSERT_EQ(fillTables(a.cardsPath, 300, 7, error), stOk) << error;
    ASSERT_EQ(fillTables(b.cardsPath, 300, 7, error), stOk) << error;
    ASSERT_EQ(fillTables(c.cardsPath, 300, 8, error), stOk) << error;
    const auto dump = [](const TableDir& d) {
        return query(d.cardsPath, "SELECT * FROM CARDS;") + query(d.telPath, "SELECT * FROM TEL;");
    };
    EXPECT_EQ(dump(a), dump(b));
    EXPECT_NE(dump(a), dump(c));
}

TEST(FillTables, AFailureAddsNothingAndNamesTheFile)
{
    TableDir dir;
    dir.addCards({cardRow(1, "Anna")});
    dir.addTels({telRow(1, 3, "555")});   // a row in the way of the second new card's first entry
    std::string error;
    EXPECT_EQ(fillTables(dir.cardsPath, 10, 1, error), stKeyViolation);
    EXPECT_NE(error.find(dir.telPath), std::string::npos) << error;
    EXPECT_EQ(dir.cardsText(), "1 Anna ");
    EXPECT_EQ(dir.telsText(), "1/3 555 v  N");

    EXPECT_EQ(fillTables(dir.dir + "/NONE.DB", 1, 1, error), stFileNotFound);
    EXPECT_NE(error.find("NONE.DB"), std::string::npos) << error;
}

TEST(CheckTables, FindsEveryKindOfBrokenRowAndChangesNothing)
{
    TableDir dir;
    const std::string cards = "INSERT INTO CARDS (CardNo, FirstName, Tel) VALUES "
                              "(1, 'Good', '555-1'), (2, 'NoEntries', '555-2'), (3, 'NoDefault', '555-3'), "
                              "(4, 'TwoDefaults', '555-4'), (5, 'Differs', '555-5'), (6, 'Raised', 'Anna@x.ex'), "
                              "(7, 'KeptWithoutNumber', NULL), (8, 'KeptWithoutNumber', '');";
    const std::string tels = "INSERT INTO TEL VALUES (1, 1, '555-1', 'v', NULL, 'Y'), (1, 3, '555-3', 'v', NULL, 'N'), "
                             "(1, 4, '555-4', 'v', NULL, 'Y'), (2, 4, '555-44', 'v', NULL, 'Y'), "
                             "(1, 5, '555-6', 'v', NULL, 'Y'), (1, 6, 'anna@x.ex', 'e', NULL, 'Y'), "
                             "(1, 9, '555-9', 'v', NULL, 'Y');";
    ASSERT_EQ(sqlite3Tool(dir.cardsPath, cards), 0);
    ASSERT_EQ(sqlite3Tool(dir.telPath, tels), 0);
    const std::string cardsBytes = fileBytes(dir.cardsPath), telBytes = fileBytes(dir.telPath);

    CheckReport report;
    std::string error;
    ASSERT_EQ(checkTables(dir.cardsPath, report, error), stOk) << error;
    EXPECT_EQ(report.cards, 8);
    EXPECT_EQ(report.entries, 7);
    const std::vector<std::string> expected = {
        dir.telPath + ": entry 1 of card 9: no such card in " + dir.cardsPath,
        dir.cardsPath + ": card 2: Tel \"555-2\" but no telephone entries",
        dir.cardsPath + ": card 3: no default entry among its 1 entry",
        dir.cardsPath + ": card 4: 2 default entries",
        dir.cardsPath + ": card 5: Tel \"555-5\" differs from \"555-6\", the number of its default entry 1",
    };
    EXPECT_EQ(report.problems, expected);

    std::string out;
    EXPECT_EQ(runTool("check '" + dir.cardsPath + "'", &out), 1);
    EXPECT_NE(out.find("5 problems"), std::string::npos) << out;
    EXPECT_EQ(fileBytes(dir.cardsPath), cardsBytes);
    EXPECT_EQ(fileBytes(dir.telPath), telBytes);
}

// Tables made before TEL had its index by card: check says so and how to add it (not a
// problem: the program works without it), `index` adds it once, create makes it.
TEST(TablesTool, IndexAddsTheIndexByCardThatCheckAsksFor)
{
    TableDir dir;
    const std::string path = "'" + dir.cardsPath + "'";
    const std::string hasIndex = "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'TEL_ByCard';";
    EXPECT_EQ(query(dir.telPath, hasIndex), "1\n");
    ASSERT_EQ(runTool("fill " + path + " 30"), 0);
    execSql(dir.telPath, "DROP INDEX TEL_ByCard");
    const std::string telBytes = fileBytes(dir.telPath);
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"check " + path, 0, "has no index by card, so Ringlore reads all of it for one card's entries; add it with: "
                                 "ringlore-tables index " + dir.cardsPath},
        {"index --help", 0, "Usage: ringlore-tables index PATH"},
        {"index", 2, "index takes one PATH"},
        {"index --now " + path, 2, "unknown option --now"},
        {"index '" + dir.dir + "/none/CARDS.DB'", 1, "the index was not added"},
        {"index " + path, 0, dir.telPath + ": added the index by card"},
        {"index " + path, 0, dir.telPath + ": has the index by card already"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(runTool(c.args, &out), c.status) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
        if (c.args.rfind("check", 0) == 0) {
            EXPECT_EQ(fileBytes(dir.telPath), telBytes);
        }
    }
    EXPECT_EQ(query(dir.telPath, hasIndex), "1\n");
    std::string out;
    EXPECT_EQ(runTool("check " + path, &out), 0);
    EXPECT_EQ(out.find("index"), std::string::npos) << out;
}

TEST(TablesTool, CommandsHelpAndExitCodes)
{
    TableDir dir(false);
    const std::string path = "'" + dir.cardsPath + "'";
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--help", 0, "Usage: ringlore-tables COMMAND"},
        {"create --help", 0, "Usage: ringlore-tables create PATH"},
        {"fill --help", 0, "Usage: ringlore-tables fill PATH N"},
        {"check --help", 0, "Usage: ringlore-tables check PATH"},
        {"", 2, "no command given"},
        {"frobnicate", 2, "unknown command"},
        {"create", 2, "create takes one PATH"},
        {"create a b", 2, "create takes one PATH"},
        {"create --force " + path, 2, "unknown option --force"},
        {"fill " + path, 2, "fill takes a PATH and a number"},
        {"fill " + path + " many", 2, "N must be a whole number"},
        {"fill " + path + " -3", 2, "unknown option -3"},
        {"fill " + path + " 5 --seed", 2, "--seed needs a number"},
        {"fill " + path + " 5 --seed x", 2, "the seed must be"},
        {"fill " + path + " 5 --seed=", 2, "the seed must be"},
        {"export --help", 0, "replacing the old file"},
        {"import --help", 0, "Usage: ringlore-tables import PATH FILE"},
        {"export", 2, "export takes one PATH"},
        {"export " + path + " --format", 2, "--format needs a value"},
        {"export " + path + " --format=", 2, "unknown format ''"},
        {"export " + path + " --output=", 2, "--output needs a file name"},
        {"export " + path + " --outputs x", 2, "unknown option --outputs"},
        {"import " + path + " --force x.vcf", 2, "unknown option --force"},
        {"check -- -x", 1, "-x: " + statusText(stFileNotFound)},
        {"check " + path, 1, dir.cardsPath + ": " + statusText(stFileNotFound)},
        {"fill " + path + " 5", 1, dir.cardsPath + ": " + statusText(stFileNotFound)},
        {"create " + path, 0, "Created the cards table"},
        {"create " + path, 1, dir.cardsPath},
        {"fill " + path + " 20 --seed=3", 0, "Added 20 cards"},
        {"check " + path, 0, "20 cards"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(runTool(c.args, &out), c.status) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    }
}

}  // namespace

// Tables another program wrote with the tables' rules switched off (the sqlite3 tool with
// ignore_check_constraints, or a table rebuilt differently): check names every row and
// field at fault, export writes only what keeps the rules and says what it mended, and
// neither takes a table whose key is not the table's.
#include "store/engine/utf8.h"
#include "tests/support/tablefixture.h"
#include "tests/tools/runtool.h"
#include "tools/tables/check.h"
#include "transfer/export.h"
#include "transfer/import.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// One card or entry for each way of breaking the rules, each card with a default entry
// so that nothing else is wrong with it.
void writeForeignRows(const TableDir& dir)
{
    const std::string cards =
        "PRAGMA ignore_check_constraints = 1;\n"
        "INSERT INTO CARDS (CardNo, FirstName, Surname, Company, Tel, Address, Notes) VALUES\n"
        " (1, 'Good', NULL, NULL, '555', NULL, 'two' || char(10) || 'lines' || char(9) || 'and a tab'),\n"
        " (2, CAST(x'416EC3' AS TEXT), NULL, NULL, '555', NULL, NULL),\n"
        " (3, 'Blob', x'00FF', NULL, '555', NULL, NULL),\n"
        " (4, 'Nul', NULL, 'Acme' || char(0) || 'Inc', '555', NULL, NULL),\n"
        " (5, 'Bell', NULL, 'Ring' || char(7), '555', NULL, 'esc' || char(27)),\n"
        " (6, 'Long', NULL, NULL, '555', printf('%.*c', 5000, 'a'), printf('%.*c', 100000, 'n')),\n"
        " ('x7', 'TextKey', NULL, NULL, '555', NULL, NULL),\n"
        " (1099511627776, 'Huge', NULL, NULL, '555', NULL, NULL),\n"
        " (-2147483649, 'Negative', NULL, NULL, '555', NULL, NULL);\n";
    const std::string tels =
        "PRAGMA ignore_check_constraints = 1;\n"
        "INSERT INTO TEL VALUES (1, 1, '555', 'v', NULL, 'Y'), (1, 2, '555', 'v', NULL, 'Y'),\n"
        " (1, 3, '555', 'v', NULL, 'Y'), (1, 4, '555', 'v', NULL, 'Y'), (1, 5, '555', 'v', NULL, 'Y'),\n"
        " (1, 6, '555', 'v', NULL, 'Y'),\n"
        " (2, 1, '556' || char(27), 'vf', x'01', 'N'),\n"
        " (40000, 1, '557', 'v', NULL, 'N'),\n"
        " ('e', 1, '558', 'v', NULL, 'N');\n";
    ASSERT_EQ(sqlite3Tool(dir.cardsPath, cards), 0);
    ASSERT_EQ(sqlite3Tool(dir.telPath, tels), 0);
}

// Runs fn as an ordinary user when the tests run as root, whom file permissions do not
// bind; its answer comes back through a pipe.
template <typename Fn>
std::string asUser(Fn fn)
{
    if (geteuid() != 0)
        return fn();
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const uid_t nobody = 65534;
        const std::string answer = setgid(nobody) == 0 && setuid(nobody) == 0 ? fn() : "no user";
        (void)!write(fds[1], answer.data(), answer.size());
        _exit(0);
    }
    close(fds[1]);
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        answer.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return answer;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

TEST(ForeignRows, CheckNamesEachRowAndFieldAndReadsATableItMayNotWrite)
{
    TableDir dir;
    writeForeignRows(dir);
    const std::string c = dir.cardsPath + ": card ", t = dir.telPath + ": entry ";
    const std::string expected = joined({
        t + "2 of card 1: Number: control characters",
        t + "2 of card 1: Kind: 2 characters, more than the 1 it holds",
        t + "2 of card 1: Description: binary data, not text",
        t + "40000 of card 1: entry number: does not fit a 16-bit field",
        t + "\"e\" of card 1: entry number: not a whole number",
        c + "-2147483649: card number: does not fit a 32-bit field",
        c + "2: First Name: not valid UTF-8",
        c + "3: Surname: binary data, not text",
        c + "4: Company: a NUL character",
        c + "5: Company: control characters",
        c + "5: Notes: control characters",
        c + "6: Address: 5000 characters, more than the 70 it holds",
        c + "6: Notes: 100000 characters, more than the 225 it holds",
        c + "1099511627776: card number: does not fit a 32-bit field",
        c + "\"x7\": card number: not a whole number",
    });

    CheckReport report;
    std::string error;
    ASSERT_EQ(checkTables(dir.cardsPath, report, error), stOk) << error;
    EXPECT_EQ(joined(report.problems), expected);
    EXPECT_EQ(report.cards, 9);
    EXPECT_EQ(report.entries, 9);

    // Files and folder that may only be read: checked the same, nothing made beside them.
    ASSERT_EQ(chmod(dir.cardsPath.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.telPath.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.dir.c_str(), 0555), 0);
    const std::string readOnly = asUser([&] {
        CheckReport r;
        std::string e;
        return checkTables(dir.cardsPath, r, e) == stOk ? joined(r.problems) : e;
    });
    ASSERT_EQ(chmod(dir.dir.c_str(), 0755), 0);
    EXPECT_EQ(readOnly, expected);
    struct stat st {};
    EXPECT_NE(stat((dir.cardsPath + ".lck").c_str(), &st), 0);
}

TEST(ForeignRows, ExportWritesOnlyWhatKeepsTheRulesAndReportsEachRowItMended)
{
    TableDir dir;
    writeForeignRows(dir);
    const std::string output = dir.dir + "/out.vcf";
    ExportSummary summary;
    std::string error;
    ASSERT_EQ(exportTables(dir.cardsPath, ExportFormat::vcard4, output, summary, error), stOk) << error;
    const std::string c = dir.cardsPath + ": card ", t = dir.telPath + ": entry ";
    EXPECT_EQ(joined(summary.notes),
              joined({
                  t + "2 of card 1: mended: Number: control characters: left out; Kind: 2 characters, more than "
                      "the 1 it holds: cut to 1 character; Description: binary data, not text: left blank",
                  t + "40000 of card 1: left out: entry number: does not fit a 16-bit field",
                  t + "\"e\" of card 1: left out: entry number: not a whole number",
                  c + "-2147483649: left out: card number: does not fit a 32-bit field",
                  c + "2: mended: First Name: not valid UTF-8: each bad byte written as U+FFFD",
                  c + "3: mended: Surname: binary data, not text: left blank",
                  c + "4: mended: Company: a NUL character: left out",
                  c + "5: mended: Company: control characters: left out; Notes: control characters: left out",
                  c + "6: mended: Address: 5000 characters, more than the 70 it holds: cut to 70 characters; Notes: "
                      "100000 characters, more than the 225 it holds: cut to 225 characters",
                  c + "1099511627776: left out: card number: does not fit a 32-bit field",
                  c + "\"x7\": left out: card number: not a whole number",
              }));
    EXPECT_EQ(summary.cards, 6);
    EXPECT_EQ(summary.entries, 7);
    EXPECT_EQ(summary.mended, 6);
    EXPECT_EQ(summary.leftOut, 5);

    // The file is UTF-8 with no control character but its line ends and Notes' tab.
    const std::string bytes = fileBytes(output);
    std::size_t chars = 0;
    EXPECT_TRUE(store_text::utf8Length(bytes, chars));
    EXPECT_EQ(bytes.find_first_of(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x1b\x7f", 14)),
              std::string::npos);
    EXPECT_NE(bytes.find("FN:An\xEF\xBF\xBD\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Acme" "Inc"), std::string::npos);
    EXPECT_NE(bytes.find("two\\nlines\tand a tab"), std::string::npos);

    // Read back, the cards keep every rule of the tables, mended values at full width.
    TableDir back;
    ImportSummary imported;
    std::ostringstream report;
    ASSERT_EQ(importFiles(back.cardsPath, {output}, false, report, imported, error), stOk) << error;
    EXPECT_EQ(imported.imported, 6) << report.str();
    EXPECT_EQ(report.str().find("cut"), std::string::npos) << report.str();
    CheckReport check;
    ASSERT_EQ(checkTables(back.cardsPath, check, error), stOk) << error;
    EXPECT_EQ(joined(check.problems), "");
    EXPECT_EQ(back.cards()[5].address, "A" + std::string(69, 'a'));   // the first letter raised, as ever
    EXPECT_EQ(back.cards()[5].notes, "N" + std::string(224, 'n'));

    // The tool tells the user the same and that rows were left out.
    std::string out;
    EXPECT_EQ(runTool("export '" + dir.cardsPath + "' --output '" + output + "'", &out), 1);
    EXPECT_NE(out.find(c + "\"x7\": left out"), std::string::npos) << out;
    EXPECT_NE(out.find("6 rows mended; 5 rows left out"), std::string::npos) << out;
}

// A table rebuilt with another key (or none) is not the table the program reads: every
// command refuses it and names the file.
TEST(ForeignRows, ATableWithAWrongKeyIsRefusedByEveryCommand)
{
    const struct {
        const char* table;
        const char* rebuild;
    } cases[] = {
        {"TEL", "CREATE TABLE TEL (EntryNo INT16, CardNo INT32, Number VARCHAR(25), Kind VARCHAR(1), "
                "Description VARCHAR(15), IsDefault VARCHAR(1), PRIMARY KEY (CardNo, EntryNo)) WITHOUT ROWID;"},
        {"CARDS", "CREATE TABLE CARDS (CardNo INT32, FirstName VARCHAR(30), Surname VARCHAR(25), Company "
                  "VARCHAR(70), Tel VARCHAR(25), Address VARCHAR(70), City VARCHAR(20), Province VARCHAR(20), "
                  "PostalCode VARCHAR(15), Country VARCHAR(20), Notes VARCHAR(225), Title VARCHAR(30));"},
    };
    for (const auto& c : cases) {
        TableDir dir;
        const std::string& path = std::string(c.table) == "TEL" ? dir.telPath : dir.cardsPath;
        ASSERT_EQ(sqlite3Tool(path, std::string("DROP TABLE ") + c.table + "; " + c.rebuild), 0);
        const std::string vcf = dir.dir + "/in.vcf";
        { std::ofstream(vcf) << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna\r\nN:;Anna;;;\r\nTEL:555\r\nEND:VCARD\r\n"; }
        for (const std::string& command : {"check '" + dir.cardsPath + "'",
                                          "export '" + dir.cardsPath + "' --output '" + dir.dir + "/out.vcf'",
                                          "import '" + dir.cardsPath + "' '" + vcf + "'"}) {
            std::string out;
            EXPECT_EQ(runTool(command, &out), 1) << c.table << ": " << command << "\n" << out;
            EXPECT_NE(out.find(path + ": " + statusText(stWrongStructure)), std::string::npos)
                << c.table << ": " << command << "\n" << out;
        }
    }
}

// Values are told to keep the rules several bytes at a time: a fault at any place of a
// value, before, inside or after a run of whole words, is still found and mended.
TEST(ForeignRows, ExportFindsAFaultAtAnyPlaceInAValue)
{
    TableDir dir;
    const char* faults[] = {"char(1)", "char(31)", "char(127)", "char(9)", "CAST(x'80' AS TEXT)",
                            "CAST(x'C328' AS TEXT)"};
    std::string sql = "PRAGMA ignore_check_constraints = 1;\nINSERT INTO CARDS (CardNo, Company) VALUES (1, 'clean')";
    int cardNo = 1;
    for (const char* fault : faults)
        for (int at = 0; at <= 17; ++at)
            sql += ",\n (" + std::to_string(++cardNo) + ", substr('abcdefghijklmnopq', 1, " + std::to_string(at) +
                   ") || " + fault + " || 'tail')";
    ASSERT_EQ(sqlite3Tool(dir.cardsPath, sql + ";\n"), 0);
    ExportSummary summary;
    std::string error;
    ASSERT_EQ(exportTables(dir.cardsPath, ExportFormat::csv, dir.dir + "/out.csv", summary, error), stOk) << error;
    EXPECT_EQ(summary.cards, cardNo);
    EXPECT_EQ(summary.mended, cardNo - 1);
    ASSERT_EQ(summary.notes.size(), static_cast<std::size_t>(cardNo - 1));
    for (const std::string& note : summary.notes)
        EXPECT_NE(note.find(": mended: Company: "), std::string::npos) << note;
}

}  // namespace

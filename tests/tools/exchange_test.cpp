// The import and export commands over real tables: the round trip in every format, and
// what a user sees when files or cards cannot be taken.
#include "tests/support/peer.h"
#include "tests/support/tablefixture.h"
#include "tests/tools/runtool.h"
#include "store/cards/cardsteps.h"
#include "store/cards/schema.h"
#include "store/cards/telno.h"
#include "transfer/export.h"
#include "transfer/import.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace {

CardRow fullCard(std::int32_t no)
{
    CardRow r = cardRow(no, "Zoë", "Ångström-Łukasiewicz", "Ça va, Bäckerei; \"Zum Löwen\" \\ GmbH");
    r.tel = "+49 30 1234-567";
    r.address = "Hauptstraße 5, Hinterhaus";
    r.city = "Köln";
    r.province = "NRW";
    r.postalCode = "50667";
    r.country = "Deutschland";
    r.notes = "Erste Zeile; mit Semikolon\nZweite, mit Komma\n\nC:\\new\\table = 100% ok — 東京";
    r.title = "Geschäftsführerin";
    return r;
}

// A card of each shape the card dialog writes: every kind of entry, descriptions that are
// type words, labels and empty, a default that is not the first entry, values at full
// width, a firm whose first name is its company, and a card with no entry.
void fillFixture(TableDir& dir)
{
    CardRow wide = cardRow(2, std::string(30, 'W'), "X" + std::string(23, 'x') + "é", std::string(70, ','));
    wide.notes = std::string(224, ';') + "\\";
    wide.tel = "Wide@example.org";
    CardRow firm = cardRow(3, "Acme Corp.", "", "Acme Corp.");
    firm.tel = "0800 123";
    dir.addCards({fullCard(1), wide, firm, cardRow(4, "Nobody")});
    dir.addTels({
        telRow(1, 1, "+49 221 555", "v", "Home"),
        telRow(2, 1, "+49 30 1234-567", "v", "Work Cell", true),
        telRow(3, 1, "+49 221 556", "f", "Büro-Fax"),
        telRow(4, 1, "zoë@example.de", "e", ""),
        telRow(5, 1, "*99#", "o", "Pager"),
        telRow(6, 1, "+49 221 557", "o", ""),
        telRow(7, 1, "+49 221 555", "f", "Home"),
        telRow(1, 2, "wide@example.org", "e", "Work", true),
        telRow(2, 2, std::string(25, '9'), "v", "Privat, a;b\\c"),
        telRow(1, 3, "0800 123", "v", "Main", true),
    });
}

std::string cardLine(const CardRow& c)
{
    return std::to_string(c.cardNo) + "|" + c.firstName + "|" + c.surname + "|" + c.company + "|" + c.tel + "|" +
           c.address + "|" + c.city + "|" + c.province + "|" + c.postalCode + "|" + c.country + "|" + c.notes + "|" +
           c.title;
}

std::string telLine(const TelRow& t)
{
    return std::to_string(t.entryNo) + "/" + std::to_string(t.cardNo) + "|" + t.number + "|" + t.kind + "|" +
           t.description + "|" + t.isDefault;
}

std::string cardsOf(const TableDir& dir)
{
    std::string s;
    for (const CardRow& c : dir.cards())
        s += cardLine(c) + "\n";
    return s;
}

std::string importFile(const TableDir& dir, const std::string& file, ImportSummary& summary, bool dryRun = false)
{
    std::ostringstream report;
    std::string error;
    EXPECT_EQ(importFiles(dir.cardsPath, {file}, dryRun, report, summary, error), stOk) << error;
    return report.str();
}

TEST(ExportImport, EveryFormatGivesTheSameCardsAndEntriesBack)
{
    TableDir source;
    fillFixture(source);
    for (const ExportFormat format : {ExportFormat::vcard4, ExportFormat::vcard3, ExportFormat::vcard21, ExportFormat::csv}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string file = source.dir + "/out";
        ExportSummary exported;
        std::string error;
        ASSERT_EQ(exportTables(source.cardsPath, format, file, exported, error), stOk) << error;
        EXPECT_EQ(exported.cards, 4);
        EXPECT_EQ(exported.entries, 10);

        TableDir target;
        ImportSummary imported;
        const std::string report = importFile(target, file, imported);
        EXPECT_EQ(imported.imported, 4);
        EXPECT_EQ(imported.notImported, 0);
        // Only the card with no entry is worth a word.
        EXPECT_EQ(report.rfind("Card 4 \"Nobody\" (" + file + ":", 0), 0u) << report;
        EXPECT_TRUE(report.ends_with("):\n  no telephone number or e-mail address: the card is kept without one\n")) << report;
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2) << report;
        EXPECT_EQ(cardsOf(target), cardsOf(source));
        EXPECT_EQ(target.telsText(), source.telsText());
    }
}

// Cards as the card dialog could store them, drawn from the characters each format
// must escape, quote, encode or guard: ; , \\ : quotes, formula marks, apostrophes,
// non-ASCII, tabs and line breaks in Notes, URI prefixes on numbers, values at full width.
class CardGenerator {
public:
    explicit CardGenerator(unsigned seed) : random_(seed) {}

    void fill(TableDir& dir, int count)
    {
        std::vector<CardRow> cards;
        std::vector<TelRow> tels;
        for (int no = 1; no <= count; ++no) {
            CardRow c;
            c.cardNo = no;
            std::string* const texts[] = {&c.firstName, &c.surname, &c.company, &c.tel, &c.address, &c.city,
                                          &c.province, &c.postalCode, &c.country, &c.notes, &c.title};
            for (unsigned field = schema::cfFirstName; field <= schema::cfTitle; ++field) {
                std::string& text = *texts[field - schema::cfFirstName];
                if (field != schema::cfTel && (field == schema::cfFirstName || chance(3, 4)))
                    text = cardsteps::raiseFirstLetter(
                        value(static_cast<std::size_t>(schema::cardsFieldWidth(field)), field == schema::cfNotes));
            }
            if (chance(1, 3))
                c.notes = cardsteps::raiseFirstLetter(notesWithLines(c));
            const int entries = static_cast<int>(below(5));
            const int chosen = entries > 0 ? static_cast<int>(below(static_cast<unsigned>(entries))) : -1;
            std::set<std::string> taken;
            for (int e = 0; e < entries; ++e) {
                TelRow t;
                t.entryNo = static_cast<std::int16_t>(e + 1);
                t.cardNo = no;
                t.kind = std::string(1, "vfeo"[below(4)]);
                do
                    t.number = number();
                while (!taken.insert(t.kind + t.number).second);
                t.description = description();
                t.isDefault = e == chosen ? "Y" : "N";
                if (e == chosen)
                    c.tel = cardsteps::raiseFirstLetter(t.number);
                tels.push_back(std::move(t));
            }
            cards.push_back(std::move(c));
        }
        dir.addCards(cards);
        dir.addTels(tels);
    }

private:
    unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
    bool chance(unsigned in, unsigned of) { return below(of) < in; }
    const char* pick(std::initializer_list<const char*> pool) { return pool.begin()[below(static_cast<unsigned>(pool.size()))]; }

    // One character: a letter, a digit, a mark a format treats specially, or a non-ASCII one.
    std::string character(bool multiLine)
    {
        switch (below(multiLine ? 5 : 4)) {
        case 0: return std::string(1, static_cast<char>('a' + below(26)));
        case 1: return std::string(1, static_cast<char>('0' + below(10)));
        case 2: return pick({";", ",", "\\", ":", "\"", "=", "'", "+", "-", "@", " ", "#", "^", "%", "&", "<", "/"});
        case 3: return pick({"é", "ß", "Ł", "ö", "東", "€", "—", "😀", "Ω"});
        default: return pick({"\n", "\t", "\n\n"});
        }
    }

    // No blank at either end: the card dialog's edits keep them, but none of the
    // formats is asked to.
    std::string value(std::size_t width, bool multiLine = false)
    {
        std::string text;
        std::size_t length = chance(1, 4) ? width : 1 + below(static_cast<unsigned>(width));
        if (chance(1, 3)) {
            text = pick({"=", "+", "-", "@", "'", "''", "=HYPERLINK(\"x\")", "tel:", "sip:", "mailto:", "\\"});
            length -= std::min(length - 1, characterCount(text));
        }
        for (std::size_t i = text.empty() ? 0 : 1; i < length; ++i) {
            std::string c = character(multiLine);
            if (characterCount(text + c) > width)
                c = "x";
            text += c;
        }
        while (characterCount(text) > width)
            text.pop_back();
        if (text.front() == ' ' || text.front() == '\n' || text.front() == '\t')
            text.front() = 'x';
        if (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')
            text.back() = 'x';
        return text;
    }

    // A word without the marks that separate an address line's parts or end a line.
    std::string word(std::size_t width)
    {
        std::string text;
        const std::size_t length = 1 + below(static_cast<unsigned>(width));
        while (characterCount(text) < length) {
            std::string c = character(false);
            if (c == ";" || c == " ")
                c = "_";
            text += c;
        }
        return text;
    }

    // Notes that hold what the import keeps of values with no field of their own, in the
    // order it writes them (the whole name, the name's prefix and suffix, the further
    // values in file order, addresses too long for an entry last), then some text.
    std::string notesWithLines(const CardRow& c)
    {
        std::vector<std::string> lines;
        if (chance(1, 3))
            lines.push_back("Name: Dr. " + word(20) + " " + word(20));
        if (chance(1, 3))
            lines.push_back("Name prefix: " + word(8));
        if (chance(1, 3))
            lines.push_back("Name suffix: " + word(8));
        const int further = static_cast<int>(below(4));
        for (int i = 0; i < further; ++i) {
            switch (below(7)) {
            case 0: lines.push_back("Nickname: " + word(20)); break;
            case 1: lines.push_back("URL: https://" + word(30) + ".example/" + word(10)); break;
            case 2: lines.push_back("Birthday: 19" + std::to_string(10 + below(90)) + "-0" + std::to_string(1 + below(9)) + "-1" + std::to_string(below(10))); break;
            case 3: if (!c.company.empty()) lines.push_back("Company: " + word(40)); break;
            case 4: if (!c.title.empty()) lines.push_back("Title: " + word(40)); break;
            case 5:
                if (!c.address.empty() || !c.city.empty() || !c.province.empty() || !c.postalCode.empty() || !c.country.empty())
                    lines.push_back(std::string("Address") + pick({"", " (Work)", " (Home)", " (Holiday house)"}) + ": "
                                    + word(20) + "; " + word(10) + "; ; " + word(6));
                break;
            default: lines.push_back("IMPP: xmpp:" + word(10) + "@chat.rather-long-host.example.org"); break;
            }
        }
        if (chance(1, 2))
            lines.push_back(std::string(pick({"E-mail", "Tel", "Fax", "Other"})) + pick({"", " (Work)", " (Grandmother)"}) + ": "
                            + word(10) + "." + word(10) + "@a-rather-long-domain.example");
        std::string notes;
        for (const auto& line : lines)
            notes += (notes.empty() ? "" : "\n") + line;
        const std::size_t used = characterCount(notes) + (notes.empty() ? 0 : 1);
        const std::size_t width = static_cast<std::size_t>(schema::cardsFieldWidth(schema::cfNotes));
        if (used < width && chance(1, 2))
            notes = value(width - used, true) + (notes.empty() ? "" : "\n") + notes;
        while (characterCount(notes) > width)   // the lines alone may be too many
            notes.erase(notes.rfind('\n'));
        return notes;
    }

    std::string number()
    {
        const std::string prefix = pick({"", "", "", "tel:", "TEL:", "sip:", "mailto:", "+49 ", "'", "="});
        return prefix + value(static_cast<std::size_t>(TTelNo::numberWidth) - prefix.size());
    }

    std::string description()
    {
        if (chance(1, 2))
            return pick({"", "Home", "Work", "Cell", "Work Cell", "Pager", "Büro", "Mobile"});
        return value(static_cast<std::size_t>(TTelNo::descriptionWidth));
    }

    static std::size_t characterCount(const std::string& text)
    {
        return static_cast<std::size_t>(
            std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }

    std::mt19937 random_;
};

TEST(ExportImport, GeneratedCardsComeBackFieldForFieldInEveryFormat)
{
    TableDir source;
    CardGenerator(20261222).fill(source, 400);
    for (const ExportFormat format : {ExportFormat::vcard4, ExportFormat::vcard3, ExportFormat::vcard21, ExportFormat::csv}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string file = source.dir + "/out";
        ExportSummary exported;
        std::string error;
        ASSERT_EQ(exportTables(source.cardsPath, format, file, exported, error), stOk) << error;
        TableDir target;
        ImportSummary imported;
        const std::string report = importFile(target, file, imported);
        EXPECT_EQ(imported.imported, 400);
        std::istringstream reportLines(report);
        for (std::string line; std::getline(reportLines, line);)
            EXPECT_TRUE(line.starts_with("Card ") || line.find("no telephone number or e-mail address") != std::string::npos
                        || line.find("is longer than 25 characters: it is kept whole in Notes") != std::string::npos)
                << line;
        const std::vector<CardRow> want = source.cards(), got = target.cards();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const auto fields = [](const CardRow& c) {
                return std::vector<std::string>{std::to_string(c.cardNo), c.firstName, c.surname, c.company, c.tel,
                                                c.address, c.city, c.province, c.postalCode, c.country, c.notes, c.title};
            };
            const std::vector<std::string> w = fields(want[i]), g = fields(got[i]);
            for (std::size_t f = 0; f < w.size(); ++f)
                EXPECT_EQ(g[f], w[f]) << "card " << want[i].cardNo << ", field " << f + 1;
        }
        const std::vector<TelRow> wantTels = source.tels(), gotTels = target.tels();
        ASSERT_EQ(gotTels.size(), wantTels.size());
        for (std::size_t i = 0; i < wantTels.size(); ++i)
            EXPECT_EQ(telLine(gotTels[i]), telLine(wantTels[i]));
    }
}

TEST(ExportImport, ImportedCardsFollowTheLastCardAndPassTheTablesCheck)
{
    TableDir dir;
    dir.addCards({cardRow(7, "Existing")});
    const std::string file = dir.dir + "/in.vcf";
    std::ofstream(file) << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:doe;john;;;\r\nTEL;TYPE=cell:555\r\nEND:VCARD\r\n"
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:ACME\r\nORG:ACME\r\nEMAIL:info@acme.example\r\nEND:VCARD\r\n";
    std::string out;
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "' '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("Imported 2 cards with 2 telephone entries"), std::string::npos) << out;
    EXPECT_EQ(dir.cardsText(), "7 Existing  | 8 John Doe | 9 ACME ");
    EXPECT_EQ(dir.telsText(), "1/8 555 v Cell Y | 1/9 info@acme.example e  Y");
    EXPECT_EQ(runTool("check '" + dir.cardsPath + "'", &out), 0) << out;
}

// A Shift_JIS file without a header row: the encoding is detected, or given, and the
// columns are the user's.
TEST(ExportImport, EncodingAndColumnsCanBeGivenForAFileThatDoesNotSay)
{
    TableDir dir;
    const std::string file = dir.dir + "/in.csv";
    // 山田,太郎,03-1234 and 佐藤,花子,06-9876 in Shift_JIS.
    std::ofstream(file) << "\x8E\x52\x93\x63,\x91\xBE\x98\x59,03-1234\r\n\x8D\xB2\x93\xA1,\x89\xD4\x8E\x71,06-9876\r\n";
    std::string out;
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "' '" + file + "' --encoding Shift_JIS --columns surname,first,tel", &out), 0)
        << out;
    EXPECT_NE(out.find(file + ": the file was read as Shift_JIS"), std::string::npos) << out;
    EXPECT_EQ(dir.cardsText(), "1 太郎 山田 | 2 花子 佐藤");
    EXPECT_EQ(dir.telsText(), "1/1 03-1234 v  Y | 1/2 06-9876 v  Y");

    const struct {
        const char* options;
        const char* message;
    } bad[] = {
        {"--encoding NO-SUCH-SET", "import: the encoding 'NO-SUCH-SET' is not known"},
        {"--columns first,colour", "import: --columns: column 2: \"colour\" is not a field a column can give"},
        {"--columns", "import: --columns needs a value"},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(runTool("import '" + dir.cardsPath + "' '" + file + "' " + b.options, &out), 2);
        EXPECT_NE(out.find(b.message), std::string::npos) << out;
    }
    EXPECT_EQ(runTool("import --help", &out), 0);
    EXPECT_NE(out.find("workemail"), std::string::npos) << out;
}

// Drawing numbers is shared with every user: while another user holds the last card the
// import waits a moment, then gives up without writing anything.
TEST(ExportImport, AnotherUserHoldingTheLastCardStopsTheImport)
{
    TableDir dir;
    dir.addCards({cardRow(1, "First"), cardRow(2, "Last")});
    const std::string file = dir.dir + "/in.vcf";
    std::ofstream(file) << "BEGIN:VCARD\nVERSION:3.0\nN:New;Card\nTEL:1\nEND:VCARD\n";
    Peer other(dir.cardsPath);
    ASSERT_EQ(other.lockCard(2), 0);
    std::string out;
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "' '" + file + "'", &out), 1);
    EXPECT_NE(out.find("another user holds the last card"), std::string::npos) << out;
    EXPECT_EQ(dir.cardsText(), "1 First  | 2 Last ");
    ASSERT_EQ(other.unlockCard(2), 0);
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "' '" + file + "'", &out), 0) << out;
    EXPECT_EQ(dir.cardsText(), "1 First  | 2 Last  | 3 Card New");
}

// The same file and tables, looked at by a dry run and then imported: the report names
// each card by its card number, or by file and line when it did not go in, and both
// runs refuse the same card.
TEST(ExportImport, TheReportSumsUpThenTellsEachCardAndADryRunForeseesIt)
{
    TableDir dir;
    dir.addCards({cardRow(1, "First")});
    dir.addTels({telRow(1, 2, "left behind")});
    const std::string file = dir.dir + "/in.vcf";
    std::ofstream(file) << "BEGIN:VCARD\nVERSION:3.0\nN:Two;Card\nTEL:1\nEND:VCARD\n"        // lines 1-5: meets the leftover row
                           "BEGIN:VCARD\nVERSION:3.0\nthis line is no property\nEND:VCARD\n"   // 6-9
                           "BEGIN:VCARD\nVERSION:3.0\nN:Three;Card\nORG:" + std::string(75, 'c') + "\nTEL:3\nEND:VCARD\n";
    const std::string missing = dir.dir + "/missing.vcf";
    const std::string files = " '" + file + "' '" + missing + "'";
    const std::string details = file + ":1 \"Card Two\", not imported:\n"
                                "  " + dir.telPath + ": ";
    const std::string rest = file + ":6, not imported:\n"
                             "  line 8 passed over: it is not a vCard property (it has no ':')\n"
                             "  no name, company or number: passed over\n"
                             "Card 3 \"Card Three\" (" + file + ":10):\n"
                             "  Company \"" + std::string(75, 'c') + "\" is longer than 70 characters: it is kept whole in Notes\n"
                             + missing + ": No such file or directory\n";
    const std::string tail = " 1 card with 1 telephone entry into " + dir.cardsPath + ": 1 value";

    std::string out;
    const std::string before = dir.cardsText() + dir.telsText();
    EXPECT_EQ(runTool("import --dry-run '" + dir.cardsPath + "'" + files, &out), 1);
    EXPECT_EQ(out.rfind(details, 0), 0u) << out;
    EXPECT_NE(out.find("entry 1 of card number 2 is there already"), std::string::npos) << out;
    EXPECT_NE(out.find(rest + "Would import" + tail + " would be moved to Notes, 1 line passed over, 2 of 3 cards would be "
                       "refused, 1 file could not be read.\n"), std::string::npos) << out;
    EXPECT_EQ(dir.cardsText() + dir.telsText(), before);

    const std::string report = dir.dir + "/report.txt";
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "'" + files + " --report '" + report + "'", &out), 1);
    const std::string summary = "Imported" + tail + " moved to Notes, 1 line passed over, 2 of 3 cards refused, 1 file "
                                "could not be read.\n";
    // The terminal has the details as they come, then the summary; the file holds the
    // report whole, the summary first.
    EXPECT_EQ(out.rfind(details, 0), 0u) << out;
    EXPECT_TRUE(out.ends_with(rest + summary)) << out;
    EXPECT_EQ(fileBytes(report), summary + "\n" + out.substr(0, out.size() - summary.size()));
    // The card that failed left nothing; the next card took the next number, its long
    // company kept whole in Notes.
    EXPECT_EQ(dir.cardsText(), "1 First  | 3 Card Three");
    EXPECT_EQ(dir.cards()[1].company, "");
    EXPECT_EQ(dir.cards()[1].notes, "Company: " + std::string(75, 'c'));
    EXPECT_EQ(dir.telsText(), "1/2 left behind v  N | 1/3 3 v  Y");

    EXPECT_EQ(runTool("import '" + dir.cardsPath + "' '" + file + "' --report '" + dir.dir + "/no/such/report.txt'", &out), 1);
    EXPECT_NE(out.find("the report could not be written"), std::string::npos) << out;
}

// A dry run only reads: tables that may only be read are tried all the same, no lock file
// is made, and another user's lock on the last card is told as the import would meet it.
TEST(ExportImport, ADryRunReadsTheTablesOnlyAndTellsOfALockedLastCard)
{
    TableDir dir;
    dir.addCards({cardRow(1, "First"), cardRow(2, "Last")});
    const std::string file = dir.dir + "/in.csv";
    std::ofstream(file) << "First Name,Last Name,Mobile Phone\nAnn,Lee,555\n";
    const std::string cardsBefore = fileBytes(dir.cardsPath), telBefore = fileBytes(dir.telPath);
    const auto lockFiles = [&] {
        struct stat st {};
        return (stat((dir.cardsPath + ".lck").c_str(), &st) == 0 ? 1 : 0) + (stat((dir.telPath + ".lck").c_str(), &st) == 0 ? 1 : 0);
    };
    ASSERT_EQ(lockFiles(), 0);
    ASSERT_EQ(chmod(dir.cardsPath.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.telPath.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.dir.c_str(), 0555), 0);
    std::string out;
    EXPECT_EQ(runTool("import --dry-run '" + dir.cardsPath + "' '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("Would import 1 card with 1 telephone entry into " + dir.cardsPath + ".\n"), std::string::npos) << out;
    ASSERT_EQ(chmod(dir.dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.cardsPath.c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.telPath.c_str(), 0644), 0);
    EXPECT_EQ(fileBytes(dir.cardsPath), cardsBefore);
    EXPECT_EQ(fileBytes(dir.telPath), telBefore);
    EXPECT_EQ(lockFiles(), 0);

    Peer other(dir.cardsPath);
    ASSERT_EQ(other.lockCard(2), 0);
    EXPECT_EQ(runTool("import --dry-run '" + dir.cardsPath + "' '" + file + "'", &out), 1);
    EXPECT_NE(out.find("ringlore-tables: " + dir.cardsPath), std::string::npos) << out;
    EXPECT_NE(out.find("another user holds the last card"), std::string::npos) << out;
    EXPECT_EQ(fileBytes(dir.cardsPath), cardsBefore);

    EXPECT_EQ(runTool("import '" + dir.dir + "/NONE.DB' '" + file + "'", &out), 1);
    EXPECT_NE(out.find("NONE.DB"), std::string::npos) << out;
    EXPECT_NE(out.find("nothing was imported"), std::string::npos) << out;
    EXPECT_EQ(runTool("import --dry-run '" + dir.dir + "/NONE.DB' '" + file + "'", &out), 1);
    EXPECT_NE(out.find("NONE.DB"), std::string::npos) << out;
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "'", &out), 2) << out;
}

// A file that cannot grow (a full disk, here a file size limit) fails the import halfway.
// The batch being written is taken back whole and the user is told how much went in;
// how many batches were committed before depends on how fast the reading kept up.
TEST(ExportImport, AWriteFailureHalfwayKeepsOnlyWholeBatchesAndSaysHowMany)
{
    TableDir dir;
    dir.addCards({cardRow(1, "Before")});
    const std::string file = dir.dir + "/many.vcf";
    {
        std::ofstream out(file);
        for (int i = 0; i < 3000; ++i)
            out << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Surname" << i << ";Given;;;\r\nNOTE:" << std::string(150, 'n')
                << "\r\nTEL:" << 100000 + i << "\r\nEND:VCARD\r\n";
    }
    const std::string command = "sh -c \"trap '' XFSZ; ulimit -f 200; exec '" + std::string(TABLES_TOOL) +
                                "' import '" + dir.cardsPath + "' '" + file + "'\" 2>&1";
    std::string out;
    const int status = runShell(command, &out);
    const long said = cardsSaidToHaveGoneIn(status, out);
    ASSERT_GE(said, 0) << out;
    const auto wentIn = static_cast<std::size_t>(said);
    const auto cards = dir.cards();
    const auto tels = dir.tels();
    ASSERT_LT(wentIn, 3000u) << out;
    ASSERT_EQ(cards.size(), 1 + wentIn) << out;
    EXPECT_EQ(cards.front().firstName, "Before");
    // Every card that went in has its number, and no entry is left without its card.
    ASSERT_EQ(tels.size(), wentIn) << out;
    for (std::size_t i = 0; i < wentIn; ++i) {
        EXPECT_EQ(cards[i + 1].surname, "Surname" + std::to_string(i));
        EXPECT_EQ(tels[i].cardNo, cards[i + 1].cardNo);
        EXPECT_EQ(tels[i].number, std::to_string(100000 + i));
    }
}

TEST(ExportImport, AFailedExportLeavesTheEarlierFileAndNoTemporaryOne)
{
    TableDir dir;
    dir.addCards({cardRow(1, "Ann")});
    const std::string file = dir.dir + "/cards.vcf";
    std::ofstream(file) << "earlier";
    std::string out;
    EXPECT_EQ(runTool("export '" + dir.cardsPath + "' --format vcard5", &out), 2);
    EXPECT_EQ(runTool("export '" + dir.cardsPath + "' --output '" + dir.dir + "/no/such/dir.vcf'", &out), 1);
    EXPECT_NE(out.find("no/such/dir.vcf"), std::string::npos) << out;
    // A TEL.DB that is not a table: the export fails before anything is written.
    execSql(dir.telPath, "PRAGMA application_id = 0;");
    EXPECT_EQ(runTool("export '" + dir.cardsPath + "' --output '" + file + "'", &out), 1);
    EXPECT_NE(out.find("TEL.DB"), std::string::npos) << out;
    EXPECT_EQ(fileBytes(file), "earlier");
    int entries = 0;
    if (DIR* d = opendir(dir.dir.c_str())) {
        while (dirent* e = readdir(d))
            entries += std::string(e->d_name).rfind("cards.vcf.", 0) == 0;
        closedir(d);
    }
    EXPECT_EQ(entries, 0);
}

// What --output names stays what it was: a file keeps its permissions, a link stays a
// link and the file behind it gets the cards, a pipe (or a device) is written to.
TEST(ExportImport, TheOutputKeepsItsKind)
{
    TableDir dir;
    dir.addCards({cardRow(1, "Ann")});
    const std::string file = dir.dir + "/cards.vcf";
    std::ofstream(file) << "earlier";
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    std::string out;
    EXPECT_EQ(runTool("export '" + dir.cardsPath + "' --output '" + file + "'", &out), 0) << out;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(fileBytes(file).find("FN:Ann"), std::string::npos);

    const std::string link = dir.dir + "/link.vcf";
    const std::string target = dir.dir + "/target.vcf";
    std::ofstream(target) << "earlier";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(runTool("export '" + dir.cardsPath + "' --format csv --output '" + link + "'", &out), 0) << out;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(fileBytes(target).rfind("First Name,", 0), 0u);

    const std::string pipe = dir.dir + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    runTool("export '" + dir.cardsPath + "' --output '" + pipe + "' & cat '" + pipe + "' > '" + dir.dir + "/sink'; wait",
            &out);
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_NE(fileBytes(dir.dir + "/sink").find("FN:Ann"), std::string::npos) << out;
}

// Real files other programs wrote: all of them go in, and the tables keep their rules.
TEST(ExportImport, EveryRealVCardFileImports)
{
    TableDir dir;
    std::string files;
    if (DIR* d = opendir(VCARD_DATA_DIR)) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".vcf")
                files += " '" + std::string(VCARD_DATA_DIR) + "/" + name + "'";
        }
        closedir(d);
    }
    ASSERT_FALSE(files.empty());
    std::string out;
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "'" + files, &out), 0) << out;
    EXPECT_EQ(runTool("check '" + dir.cardsPath + "'", &out), 0) << out;
    EXPECT_NE(dir.cardsText().find("John Doe"), std::string::npos);
}

}  // namespace

// Reading and writing CSV: RFC 4180 both ways, the files of other address books mapped onto
// cards, and Ringlore's own file read back as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/csvreader.h"
#include "exchange/csvwriter.h"

using namespace exchange;

namespace {

// An entry as "kind|number|description|preference", plus "*" when labelled.
std::string show(const ContactEntry& e)
{
    // The description stays in even when empty, so a fax without one shows as "f|0228 2||0*". An
    // entry {'v', "0228 1", "Büro", true, 1} shows as "v|0228 1|Büro|1*".
    return std::string(1, e.kind) + '|' + e.number + '|' + e.description + '|' + std::to_string(e.preference) +
           (e.labelled ? "*" : "");
}

std::vector<std::string> entriesOf(const Contact& c)
{
    // Entries keep the order the reader gave them, so comparing with a list checks their order and
    // number as well as their content.
    std::vector<std::string> out;
    for (const auto& e : c.entries)
        out.push_back(show(e));
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(CsvQuoting, FieldsAreQuotedWhereNeededAndReadBackAsWritten)
{
    // value goes to the writer, written is the exact text expected in the row, and readBack is
    // what the reader makes of it. readBack differs from value where a line break inside the
    // quotes is brought to a single LF.
    struct Case {
        std::string value;
        std::string written;
        std::string readBack;
    };
    // A quote inside a value is doubled and the whole is wrapped in quotes: 5" "disk" is written
    // as "5"" ""disk""". A semicolon needs no quotes, as the file is written with commas.
    const std::vector<Case> cases = {
        {"Smith", "Smith", "Smith"},
        {"Smith, Jr.", "\"Smith, Jr.\"", "Smith, Jr."},
        {"5\" \"disk\"", "\"5\"\" \"\"disk\"\"\"", "5\" \"disk\""},
        {"one\ntwo", "\"one\ntwo\"", "one\ntwo"},
        {"one\r\ntwo", "\"one\r\ntwo\"", "one\ntwo"},
        {" lead", "\" lead\"", " lead"},
        {"trail\t", "\"trail\t\"", "trail\t"},
        {"semi;colon", "semi;colon", "semi;colon"},
        {"", "", ""},
        // What a spreadsheet would run as a formula gets an apostrophe, and so does an
        // apostrophe that begins a value; Ringlore's own file is read back without it.
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "=HYPERLINK(\"x\")"},
        {"+49 30 1", "\"'+49 30 1\"", "+49 30 1"},
        {"-2+3", "\"'-2+3\"", "-2+3"},
        {"@SUM(A1)", "\"'@SUM(A1)\"", "@SUM(A1)"},
        {"\t=1", "\"'\t=1\"", "\t=1"},
        {"\r=1", "\"'\r=1\"", "\n=1"},
        {"'quoted'", "\"''quoted'\"", "'quoted'"},
        {"'", "\"''\"", "'"},
        {"it's =1", "it's =1", "it's =1"},
    };
    for (const auto& c : cases) {
        Contact contact;
        contact.texts[firstName] = c.value;
        // The surname keeps the row from being empty when value is "". A record without any
        // content is skipped on reading, and the count of two below would then fail.
        contact.texts[surname] = "S";
        std::string row;
        appendCsvRow(row, contact, 0);
        // With no entry columns a row has 11 fields: the value, "S" and nine empty ones, hence one
        // comma before the S and nine after it.
        EXPECT_EQ(row, c.written + ",S,,,,,,,,,\r\n") << c.value;

        // The header comes from csvHeader, so the reader knows the file as Ringlore's own and
        // takes the added apostrophe off again. The short second row is there to show where the
        // reader thinks the next record begins.
        const ReadResult read = readCsv(csvHeader(0) + row + "First,Next\r\n");
        ASSERT_EQ(read.contacts.size(), 2u) << c.value;
        EXPECT_EQ(read.contacts[0].texts[firstName], c.readBack);
        EXPECT_EQ(read.contacts[1].line, c.value.find_first_of("\r\n") == std::string::npos ? 3 : 4) << c.value;
        EXPECT_TRUE(read.problems.empty());
    }
    // Other programs' files keep their apostrophes.
    const ReadResult other = readCsv("First Name,Last Name\r\n'Ann,'Lee\r\n");
    ASSERT_EQ(other.contacts.size(), 1u);
    EXPECT_EQ(other.contacts[0].texts[firstName], "'Ann");
    EXPECT_EQ(other.contacts[0].texts[surname], "'Lee");
}

TEST(CsvReading, RecordsAreReadLeniently)
{
    struct Case {
        const char* name;
        std::string body;  // after the header "First Name,Surname,Notes\r\n"
        Lines expected;    // "line: first/surname/notes" per card
    };
    const std::vector<Case> cases = {
        {"LF endings", "Ann,Berg,x\nBo,Ek,y\n", {"2: Ann/Berg/x", "3: Bo/Ek/y"}},
        {"a lone CR inside a value", "Ann,Berg,x\ry\r\nBo,Ek,y\r\n", {"2: Ann/Berg/x\ry", "3: Bo/Ek/y"}},
        {"short and long rows", "Ann\r\nBo,Ek,y,extra,more\r\n", {"2: Ann//", "3: Bo/Ek/y"}},
        {"empty records skipped", "\r\n,,\r\n\"\",\r\nAnn,Berg,\r\n", {"5: Ann/Berg/"}},
        {"note over lines", "Ann,Berg,\"a\r\n\r\nb\"\r\nBo,Ek,\r\n", {"2: Ann/Berg/a\n\nb", "5: Bo/Ek/"}},
        {"text after a closing quote kept", "\"Ann\"e,\"\",\r\n", {"2: Anne//"}},
        {"quote inside an unquoted field", "An\"n,Berg,\r\n", {"2: An\"n/Berg/"}},
    };
    for (const auto& c : cases) {
        const ReadResult read = readCsv("First Name,Surname,Notes\r\n" + c.body);
        Lines got;
        for (const auto& contact : read.contacts)
            got.push_back(std::to_string(contact.line) + ": " + contact.texts[firstName] + '/' +
                          contact.texts[surname] + '/' + contact.texts[notes]);
        // Comparing the whole list also catches a card too many or too few.
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_TRUE(read.problems.empty()) << c.name;
        // Missing fields are read as empty and surplus ones are dropped without a word, as neither
        // loses a column the header names.
        EXPECT_TRUE(read.warnings.empty()) << c.name;
    }
    // Where no line ends in LF, a CR ends each.
    const ReadResult cr = readCsv("First Name,Surname\rAnn,Berg\rBo,Ek");
    // The last record has no line end at all and still gives a card.
    ASSERT_EQ(cr.contacts.size(), 2u);
    EXPECT_EQ(cr.contacts[1].texts[surname], "Ek");
}

TEST(CsvReading, DelimiterIsTakenFromTheHeaderRow)
{
    struct Case {
        std::string file;
        std::string surname;
        std::string notes;
    };
    // The notes value "a, b" shows whether a comma was wrongly taken as the delimiter, since it
    // would be cut to "a". In the fourth case the two commas are inside quotes and the two
    // semicolons win; that third column then has a name the reader does not know, so notes stays
    // empty. A header of one column has no delimiter to count and falls back to the comma, which
    // cuts "Berg, Ek" to "Berg".
    const std::vector<Case> cases = {
        {"First Name;Surname;Notes\r\nAnn;\"Berg; Ek\";a, b\r\n", "Berg; Ek", "a, b"},
        {"First Name\tSurname\tNotes\r\nAnn\tBerg; Ek\ta, b\r\n", "Berg; Ek", "a, b"},
        {"sep=;\r\nFirst Name;Surname;Notes\r\nAnn;Berg;a, b\r\n", "Berg", "a, b"},
        // Quoted delimiters do not count.
        {"First Name;Surname;\"Notes, remarks, more\"\r\nAnn;Berg;a, b\r\n", "Berg", ""},
        {"Surname\r\nBerg, Ek\r\n", "Berg", ""},
    };
    for (const auto& c : cases) {
        const ReadResult read = readCsv(c.file);
        ASSERT_EQ(read.contacts.size(), 1u) << c.file;
        EXPECT_EQ(read.contacts[0].texts[surname], c.surname) << c.file;
        EXPECT_EQ(read.contacts[0].texts[notes], c.notes) << c.file;
    }
    EXPECT_EQ(readCsv(cases[2].file).contacts[0].line, 3);
}

TEST(CsvReading, CharacterSetsOfTheFile)
{
    // The literal is split after \xBF because the F of "First" is a hex digit and would be taken
    // into the escape. The file is UTF-8, so it must give no warning about its encoding.
    const ReadResult bom = readCsv("\xEF\xBB\xBF" "First Name,Surname\r\nJ\xC3\xB6rg,M\xC3\xBCller\r\n");
    ASSERT_EQ(bom.contacts.size(), 1u);
    EXPECT_EQ(bom.contacts[0].texts[surname], "M\xC3\xBCller");
    EXPECT_TRUE(bom.warnings.empty());

    // The bytes F6 and FC followed by ASCII letters are not valid UTF-8, which is what sends the
    // reader to detection. The texts come out as UTF-8: FC becomes C3 BC.
    const ReadResult ansi = readCsv("First Name,Surname\r\nJ\xF6rg,M\xFCller\r\n");
    ASSERT_EQ(ansi.contacts.size(), 1u);
    EXPECT_EQ(ansi.contacts[0].texts[firstName], "J\xC3\xB6rg");
    EXPECT_EQ(ansi.contacts[0].texts[surname], "M\xC3\xBCller");
    EXPECT_EQ(ansi.warnings, Lines{"the file is not UTF-8; it was read as windows-1252, as detected (--encoding names another)"});

    // The length must be given, as the text holds NUL bytes and a plain literal would end at the
    // first. It is 2 bytes of byte-order mark, 14 for "Surname", 4 for CR LF and 4 for the two
    // letters: 24.
    const std::string utf16("\xFF\xFE" "S\0u\0r\0n\0a\0m\0e\0\r\0\n\0M\0\xFC\0", 24);
    const ReadResult wide = readCsv(utf16);
    ASSERT_EQ(wide.contacts.size(), 1u);
    EXPECT_EQ(wide.contacts[0].texts[surname], "M\xC3\xBC");
}

TEST(CsvReading, QuoteOpenAtTheEndIsAProblemOfItsRecordOnly)
{
    const ReadResult read = readCsv("First Name,Notes\r\nAnn,\"two\nlines\"\r\nBo,ok\r\nCy,\"never\r\nclosed,\r\n");
    ASSERT_EQ(read.contacts.size(), 2u);
    EXPECT_EQ(read.contacts[1].texts[firstName], "Bo");
    ASSERT_EQ(read.problems.size(), 1u);
    // The problem names the line where the record begins, not the end of the file where the
    // missing quote is noticed.
    EXPECT_EQ(read.problems[0].line, 5);
    EXPECT_EQ(read.problems[0].message, "a quoted field is not closed before the end of the file");

    const ReadResult header = readCsv("\"First Name,Notes\r\nAnn,x\r\n");
    EXPECT_TRUE(header.contacts.empty());
    ASSERT_EQ(header.problems.size(), 1u);
    EXPECT_EQ(header.problems[0].line, 1);
}

TEST(CsvReading, HeaderWithoutKnownColumnsGivesOneProblem)
{
    const ReadResult read = readCsv("Colour,Size\r\nred,4\r\nblue,5\r\n");
    EXPECT_TRUE(read.contacts.empty());
    // The fault is in the header, so it is told once for the file and not again for each of the
    // two rows.
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].line, 1);
    EXPECT_EQ(read.problems[0].message, "no column of the header row is known: Colour, Size (--columns says which column is which)");

    // A file with nothing in it is a problem too, so that an import of it does not pass for a
    // success.
    const ReadResult empty = readCsv("");
    EXPECT_TRUE(empty.contacts.empty());
    EXPECT_EQ(empty.problems.size(), 1u);

    // Column names are matched without regard to case, to blanks and quotes around them, or to a
    // byte-order mark, even in the middle of the row. The first field begins with a blank, so its
    // quotes are ordinary characters to the record reader and have to be dropped when the name is
    // looked up.
    const ReadResult some = readCsv(" \"SURNAME\" ,Colour,\xEF\xBB\xBF" "notes\r\nBerg,red,n\r\n");
    ASSERT_EQ(some.contacts.size(), 1u);
    EXPECT_EQ(some.contacts[0].texts[surname], "Berg");
    EXPECT_EQ(some.contacts[0].texts[notes], "n");
    // One known column is enough for the file to be read; the names of the unknown ones are then
    // reported as a warning of the file, not as a problem.
    EXPECT_EQ(some.warnings, Lines{"columns passed over: Colour"});
}

TEST(CsvReading, OutlookExport)
{
    // John has both a business and a home address and a note over two lines. Jane has no business
    // columns filled at all.
    const std::string file =
        "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,"
        "Business Street,Business Street 2,Business Street 3,Business City,Business State,Business Postal Code,"
        "Business Country/Region,Home Street,Home Street 2,Home City,Home State,Home Postal Code,"
        "Home Country/Region,Business Fax,Business Phone,Business Phone 2,Home Fax,Home Phone,Mobile Phone,"
        "Pager,Car Phone,E-mail Address,E-mail Type,E-mail 2 Address,Notes\r\n"
        "Mr.,John,Q.,Public,Jr.,Acme,Sales,Manager,1 Main St,Suite 5,,Springfield,IL,62701,United States,"
        "9 Elm Rd,,Shelbyville,IL,62565,,+1 555 0100,+1 555 0101,,,+1 555 0102,+1 555 0103,"
        "555 0104,,john@acme.example,SMTP,jq@home.example,\"Met at fair,\r\n2019\"\r\n"
        "Mrs.,Jane,,Doe,,,,,,,,,,,,,,Paris,,75001,France,,,,+33 1 00,,,,+33 2 00,,,,\r\n";
    const ReadResult read = readCsv(file);
    ASSERT_EQ(read.contacts.size(), 2u);
    // Title holds "Mr." in this export and is passed over, although Ringlore's own file has a
    // Title column that is read. The card's title comes from Job Title here.
    EXPECT_EQ(read.warnings, Lines{"columns passed over: Title, Suffix, Department, E-mail Type"});

    const Contact& john = read.contacts[0];
    // The middle name has no field of its own on a card and is joined to the first name with a
    // blank.
    EXPECT_EQ(john.texts[firstName], "John Q.");
    EXPECT_EQ(john.texts[surname], "Public");
    EXPECT_EQ(john.texts[company], "Acme");
    EXPECT_EQ(john.texts[title], "Manager");
    // Filled street lines are joined with ", "; the empty third one leaves no separator behind.
    // John's home address is not added anywhere, as the business one is used.
    EXPECT_EQ(john.texts[address], "1 Main St, Suite 5");
    EXPECT_EQ(john.texts[city], "Springfield");
    EXPECT_EQ(john.texts[province], "IL");
    EXPECT_EQ(john.texts[postalCode], "62701");
    EXPECT_EQ(john.texts[country], "United States");
    EXPECT_EQ(john.texts[notes], "Met at fair,\n2019");
    // Entries follow the order of the columns, so the fax comes first, and empty cells such as
    // Business Phone 2 give none. The description is taken from the column's name. There is no "*"
    // because these columns have no label beside them.
    EXPECT_EQ(entriesOf(john), (Lines{"f|+1 555 0100|Work|0", "v|+1 555 0101|Work|0", "v|+1 555 0102|Home|0",
                                      "v|+1 555 0103|Mobile|0", "o|555 0104|Pager|0", "e|john@acme.example||0",
                                      "e|jq@home.example||0"}));

    // No business address: the home one, whole and alone.
    const Contact& jane = read.contacts[1];
    EXPECT_EQ(jane.line, 4);
    EXPECT_EQ(jane.texts[address], "");
    EXPECT_EQ(jane.texts[city], "Paris");
    EXPECT_EQ(jane.texts[postalCode], "75001");
    EXPECT_EQ(jane.texts[country], "France");
    EXPECT_EQ(entriesOf(jane), (Lines{"f|+33 1 00|Home|0", "v|+33 2 00|Car|0"}));
}

TEST(CsvReading, GoogleExports)
{
    // One cell can hold several values set apart by " ::: ". Ann has an address in both groups and
    // the first one is used; Bo has one in the second group alone, so that is where Lund comes
    // from.
    const std::string old =
        "Name,Given Name,Additional Name,Family Name,Notes,Group Membership,E-mail 1 - Type,E-mail 1 - Value,"
        "Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,Address 1 - Type,Address 1 - Formatted,"
        "Address 1 - Street,Address 1 - City,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
        "Address 2 - Type,Address 2 - Formatted,Address 2 - Street,Address 2 - City,"
        "Organization 1 - Type,Organization 1 - Name,Organization 1 - Title\r\n"
        "Ann Berg,Ann,Maria,Berg,,* myContacts,* Home ::: Work,ann@home.example ::: ann@work.example,"
        "Mobile,+46 70 1 ::: +46 70 2,Work Fax,+46 8 3,Home,\"Storg. 1\n111 22 Stockholm\",,,,,,"
        "Work,,Kungsg. 2,Uppsala,,Acme AB,CEO\r\n"
        "Bo Ek,,,,,* myContacts,,,Pager,123,,,,,,,,,,Home,,,Lund,,,\r\n";
    const ReadResult read = readCsv(old);
    ASSERT_EQ(read.contacts.size(), 2u);

    const Contact& ann = read.contacts[0];
    // The name parts are used where they are filled, with the additional name joined to the given
    // one, and the whole Name column is left aside.
    EXPECT_EQ(ann.texts[firstName], "Ann Maria");
    EXPECT_EQ(ann.texts[surname], "Berg");
    EXPECT_EQ(ann.texts[company], "Acme AB");
    EXPECT_EQ(ann.texts[title], "CEO");
    EXPECT_EQ(ann.texts[address], "Storg. 1\n111 22 Stockholm");  // no street: the formatted one
    // The formatted address is kept as one text and is not taken apart, so the city stays empty.
    // Uppsala from the second address must not be mixed in.
    EXPECT_EQ(ann.texts[city], "");
    // A label of as many items as values labels each; else the whole label labels all.
    EXPECT_EQ(entriesOf(ann), (Lines{"e|ann@home.example|Home|0*", "e|ann@work.example|Work|0*",
                                     "v|+46 70 1|Mobile|0*", "v|+46 70 2|Mobile|0*", "f|+46 8 3|Work Fax|0*"}));

    const Contact& bo = read.contacts[1];
    // Bo has no name parts, so the Name column is split at its last blank.
    EXPECT_EQ(bo.texts[firstName], "Bo");
    EXPECT_EQ(bo.texts[surname], "Ek");
    EXPECT_EQ(bo.texts[city], "Lund");
    EXPECT_EQ(entriesOf(bo), Lines{"o|123|Pager|0*"});

    // In this form the columns are called Label instead of Type, and the name and organization
    // columns differ too.
    const std::string current =
        "First Name,Middle Name,Last Name,Organization Name,Organization Title,Notes,Labels,"
        "E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value\r\n"
        "Cy,,Dahl,Dahl & Co,Owner,\"likes \"\"tea\"\"\",* myContacts,,cy@dahl.example,* Work,+45 1 ::: +45 2\r\n";
    const ReadResult now = readCsv(current);
    ASSERT_EQ(now.contacts.size(), 1u);
    const Contact& cy = now.contacts[0];
    EXPECT_EQ(cy.texts[firstName], "Cy");
    EXPECT_EQ(cy.texts[company], "Dahl & Co");
    EXPECT_EQ(cy.texts[title], "Owner");
    EXPECT_EQ(cy.texts[notes], "likes \"tea\"");
    // The e-mail address has an empty label and is still marked "*": what counts is that its
    // column has a label column beside it, not that the label says something.
    EXPECT_EQ(entriesOf(cy), (Lines{"e|cy@dahl.example||0*", "v|+45 1|Work|0*", "v|+45 2|Work|0*"}));
}

TEST(CsvReading, ThunderbirdExport)
{
    // The header ends in a comma, which makes a last column without a name. The second and third
    // persons have nothing but a display name, and in one case an address, to be read from.
    const std::string file =
        "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
        "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
        "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,"
        "Job Title,Department,Organization,Web Page 1,Notes,\r\n"
        "Eva,Lund,Eva Lund,evi,eva@lund.example,,,040 1,040 2,040 3,040 4,070 5,,,,,,,"
        "Box 7,Gate 2,Malm\xC3\xB6,,211 00,Sweden,Clerk,Accounts,Lund AB,,,\r\n"
        ",,Per Olof  Nilsson,,per@n.example,,,,,,,,,,,,,,,,,,,,,,,,,\r\n"
        ",,Madonna,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n";
    const ReadResult read = readCsv(file);
    ASSERT_EQ(read.contacts.size(), 3u);

    const Contact& eva = read.contacts[0];
    EXPECT_EQ(eva.texts[firstName], "Eva");
    EXPECT_EQ(eva.texts[surname], "Lund");
    EXPECT_EQ(eva.texts[company], "Lund AB");
    EXPECT_EQ(eva.texts[title], "Clerk");
    // The home address is empty, so the work address is used, and its two lines are joined with ",
    // ".
    EXPECT_EQ(eva.texts[address], "Box 7, Gate 2");
    EXPECT_EQ(eva.texts[city], "Malm\xC3\xB6");
    EXPECT_EQ(eva.texts[postalCode], "211 00");
    EXPECT_EQ(eva.texts[country], "Sweden");
    // The Fax Number column does not say whether it is at home or at work, so that entry has an
    // empty description.
    EXPECT_EQ(entriesOf(eva), (Lines{"e|eva@lund.example||0", "v|040 1|Work|0", "v|040 2|Home|0", "f|040 3||0",
                                     "o|040 4|Pager|0", "v|070 5|Mobile|0"}));

    // A display name only: its last word is the surname.
    EXPECT_EQ(read.contacts[1].texts[firstName], "Per Olof");
    // Two blanks stand before the last word in the file; neither stays at the end of the first
    // name.
    EXPECT_EQ(read.contacts[1].texts[surname], "Nilsson");
    // A single word is taken as the surname and leaves the first name empty.
    EXPECT_EQ(read.contacts[2].texts[firstName], "");
    EXPECT_EQ(read.contacts[2].texts[surname], "Madonna");
}

TEST(CsvOwnFile, WrittenCardsReadBackFieldForField)
{
    Contact full;
    // The texts stand in the order of the file's first eleven columns. They are chosen to need
    // care: letters outside ASCII, quotes with a comma, a leading blank, and notes with an empty
    // line. Some literals are split so that a following d or e is not read as part of the hex
    // escape.
    full.texts = {"J\xC3\xB6rg", "M\xC3\xBCller-L\xC3\xBC" "denscheid", "Caf\xC3\xA9 \"Zur Post\", GmbH", "0228 1",
                  " Hauptstra\xC3\x9F" "e 3", "Bonn", "NRW", "53111", "Deutschland",
                  "first line\nsecond, with comma\n\nlast", "Ma\xC3\xAEtre"};
    // All four are labelled, because entries read from the numbered Tel columns come back
    // labelled. The first has preference 1, which is written as Y under Default; the others have
    // 0, written as N.
    full.entries = {{'v', "0228 1", "B\xC3\xBCro", true, 1},
                    {'f', "0228 2", "", true, 0},
                    {'e', "j@m.example", "privat, alt", true, 0},
                    {'o', "\"Pager\" 3", "Piepser", true, 0}};
    Contact plain;
    plain.texts[surname] = "Ek";

    // The header and both rows must be given the same number of entry groups, or the fields would
    // not line up with the column names. Four is what the fuller card needs.
    std::string file = csvHeader(4);
    appendCsvRow(file, full, 4);
    appendCsvRow(file, plain, 4);
    EXPECT_TRUE(file.starts_with("First Name,Surname,Company,Tel,Address,City,Province,Postal Code,Country,Notes,"
                                 "Title,Tel 1 Kind,Tel 1 Description,Tel 1 Number,Tel 1 Default,Tel 2 Kind,"));
    EXPECT_NE(file.find(",Voice,B\xC3\xBCro,0228 1,Y,Fax,,0228 2,N,E-Mail,\"privat, alt\""), std::string::npos);
    // Four groups of four columns and the eleven fixed ones make 27 fields and so 26 commas: one
    // before "Ek" and 25 after it.
    EXPECT_TRUE(file.ends_with("\r\n,Ek" + std::string(25, ',') + "\r\n"));

    const ReadResult read = readCsv(file);
    EXPECT_TRUE(read.problems.empty());
    EXPECT_TRUE(read.warnings.empty());
    ASSERT_EQ(read.contacts.size(), 2u);
    EXPECT_EQ(read.contacts[0].texts, full.texts);
    // The first number also stands in the Tel column. It must not come back as a fifth entry.
    EXPECT_EQ(entriesOf(read.contacts[0]), entriesOf(full));
    EXPECT_EQ(read.contacts[1].line, 6);
    EXPECT_EQ(read.contacts[1].texts, plain.texts);
    // Empty entry columns give no entries, not four blank ones.
    EXPECT_TRUE(read.contacts[1].entries.empty());
}

TEST(CsvOwnFile, EntryColumnsAsPeopleEditThem)
{
    // The three rows differ in what is filled: an unknown kind with a lower-case "y" as default,
    // the plain Tel column, and a number without a kind.
    const ReadResult read = readCsv("Surname,Tel,Tel 1 Kind,Tel 1 Description,Tel 1 Number,Tel 1 Default\r\n"
                                    "Ek,,modem,Attic,555,y\r\n"
                                    "Berg,0228 9,,,,\r\n"
                                    "Dahl,,,,556,\r\n");
    ASSERT_EQ(read.contacts.size(), 3u);
    EXPECT_EQ(entriesOf(read.contacts[0]), Lines{"o|555|Attic|1*"});
    // The entry is kept as Other, and the warning goes to the card it concerns, not to the file.
    EXPECT_EQ(read.contacts[0].warnings, Lines{"the kind \"modem\" of the entry \"555\" is not known; read as Other"});
    EXPECT_EQ(entriesOf(read.contacts[1]), Lines{"v|0228 9||0"});  // the Tel column alone
    // A missing kind is read as voice without a warning, unlike one that is filled but not known.
    EXPECT_EQ(entriesOf(read.contacts[2]), Lines{"v|556||0*"});
    EXPECT_TRUE(read.contacts[2].warnings.empty());
}

// Other programs' real vCard files: each reads whole, and gives what a person reading it
// would expect.
#include "exchange/vcardreader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace exchange;

const std::filesystem::path dataDir = std::filesystem::path(TESTDATA_DIR) / "vcard";

// Binary mode keeps CR, CR LF and CR CR LF as they stand, which the reader has to tell apart
// itself. A file that cannot be opened yields no bytes, so callers see a result without contacts
// instead of an error here.
ReadResult readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return readVCards(bytes.str());
}

TEST(VCardFiles, EveryFileReadsWithoutProblemsOrWarnings)
{
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(dataDir)) {
        // The comparison is case-sensitive, so a file ending in .VCF would be passed over and not
        // counted.
        if (item.path().extension() != ".vcf")
            continue;
        ++files;
        SCOPED_TRACE(item.path().filename().string());
        const ReadResult r = readFile(item.path());
        EXPECT_FALSE(r.contacts.empty());
        // Reported one by one, so that a failing run names the line and message of each.
        for (const auto& p : r.problems)
            ADD_FAILURE() << "line " << p.line << ": " << p.message;
        EXPECT_TRUE(r.warnings.empty());
        // The one exception is pinned to file, line and full text, so the same warning on another
        // card still fails.
        for (const auto& c : r.contacts)
            for (const auto& w : c.warnings)
                // That file's second ORG holds a byte no UTF-8 has.
                if (!(item.path().filename() == "John_Doe_ANDROID.vcf" && c.line == 71
                      && w == "ORG: characters not valid in UTF-8 were replaced"))
                    ADD_FAILURE() << "card at line " << c.line << ": " << w;
    }
    // Without a floor, a directory holding no vCard files would pass. The table below names 18
    // different ones.
    EXPECT_GE(files, 18);
}

// One row: a file, the card in it to look at and what that card has to hold. card, sample and
// preferred count from 0. The test checks the two totals but not the indexes, so a row needs card
// < cards and sample < entries.
struct FileCase {
    const char* file;
    std::size_t cards;
    std::size_t card;          // the card looked at
    const char* first;
    const char* surname;
    const char* company;
    // Phone numbers and e-mail addresses together, in one list.
    std::size_t entries;
    std::size_t sample;        // an entry looked at
    const char* sampleNumber;
    const char* sampleDescription;
    int preferred;             // the first entry of preference 1, or -1
    Field other;               // one more text of the card
    const char* otherValue;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileCase; without it a failure would show the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.file << " card " << c.card;
}

class VCardFile : public testing::TestWithParam<FileCase> {};

TEST_P(VCardFile, GivesWhatTheFileSays)
{
    const FileCase& c = GetParam();
    const ReadResult r = readFile(dataDir / c.file);
    // ASSERT, because the next line indexes with c.card.
    ASSERT_EQ(r.contacts.size(), c.cards);
    const Contact& card = r.contacts[c.card];
    EXPECT_EQ(card.texts[firstName], c.first);
    EXPECT_EQ(card.texts[surname], c.surname);
    EXPECT_EQ(card.texts[company], c.company);
    ASSERT_EQ(card.entries.size(), c.entries);
    EXPECT_EQ(card.entries[c.sample].number, c.sampleNumber);
    EXPECT_EQ(card.entries[c.sample].description, c.sampleDescription);
    // The loop ends at the first entry of preference 1, as a card may have several. If none has
    // it, -1 remains, the table's value for no such entry.
    int preferred = -1;
    for (std::size_t i = 0; i < card.entries.size() && preferred < 0; ++i)
        if (card.entries[i].preference == 1)
            preferred = static_cast<int>(i);
    EXPECT_EQ(preferred, c.preferred);
    EXPECT_EQ(card.texts[c.other], c.otherValue);
}

// In the John_Doe_MS_OUTLOOK.vcf row sample and preferred are both 2 of three entries, so the
// preferred one is the e-mail address looked at, not a phone number. John_Doe_ANDROID.vcf has two
// rows, for its cards 4 and 3. Blanks at the ends of expected texts are part of the values, and ""
// demands that the text be empty.
const FileCase fileCases[] = {
    // Quoted-printable UTF-8 with soft breaks onto lines of any start, one onto an empty line.
    {"John_Doe_ANDROID.vcf", 6, 4, "Ñ Ñ Ñ ", "Ñ Ñ ", "ÑÑÑÑÑÑÑÑÑÑÑÑ", 5, 4, "ÑÑÑÑÑÑÑÑÑÑÑÑÑÑ", "", 0, title, ""},
    {"John_Doe_ANDROID.vcf", 6, 3, "", "Ñ Ñ Ñ Ñ Ñ Ñ Ñ Ñ Ñ Ñ Ñ", "", 4, 1, "234567", "Home", 0, notes,
     "Ñ Ñ Ñ Ñ Ñ Ñ Ñ ÑÑ Ñ Ñ Ñ Ñ Ñ Ñ ÑÑ Ñ Ñ Ñ Ñ \nÑ Ñ Ñ Ñ Ñ Ñ Ñ ÑÑ Ñ Ñ Ñ Ñ Ñ Ñ ÑÑ Ñ Ñ Ñ Ñ "},
    {"John_Doe_BLACK_BERRY.vcf", 1, 0, "john", "Doe", "Acme Solutions", 1, 0, "+96123456789", "Cell", -1, notes, ""},
    // Folds in the middle of numbers and of the country.
    {"John_Doe_EVOLUTION.vcf", 1, 0, "John Richter, James", "Doe", "IBM, Accounting, Dungeon", 4, 2, "905-555-1234", "Work",
     -1, country, "United States of America"},
    {"John_Doe_GMAIL.vcf", 1, 0, "John Richter, James", "Doe", "IBM", 3, 0, "john.doe@ibm.com", "Home", -1, address,
     "Crescent moon drive\n555-asd\nNice Area, Albaney, New York 12345\nUnited States of America"},
    // CR CR LF line ends; an Apple label; the address's unescaped trailing comma.
    {"John_Doe_IPHONE.vcf", 1, 0, "John Richter James", "Doe", "IBM, Accounting", 8, 7, "905-222-1234", "AssistantPhone", 0,
     address, "Silicon Alley 5,"},
    {"John_Doe_LOTUS_NOTES.vcf", 1, 0, "John Johny", "Doe", "IBM, SUN", 4, 2, "+1 (212) 204-34456", "Cell", 0, address,
     "25334\nSouth cresent drive, Building 5, 3rd floo r"},
    {"John_Doe_MAC_ADDRESS_BOOK.vcf", 1, 0, "John Richter,James", "Doe", "IBM, Accounting", 8, 1, "905-777-1234", "Work", 0,
     title, "Money Counter"},
    {"John_Doe_MS_OUTLOOK.vcf", 1, 0, "John Richter James", "Doe", "IBM, Accounting", 3, 2, "john.doe@ibm.cm", "", 2, city,
     "Albaney"},
    {"fullcontact.vcf", 1, 0, "FirstName MiddleName", "LastName", "Organization1, Department1", 21, 5, "555-555-1116", "Home",
     -1, address, "HomeStreet, HomeExtended"},
    {"gmail-list.vcf", 3, 2, "Doug", "White", "", 1, 0, "dwhite@gmail.com", "", -1, notes, ""},
    {"gmail-single.vcf", 1, 0, "Greg", "Dartmouth", "TheCompany", 4, 3, "555 555 2222", "GRAND_CENTRAL", -1, notes,
     "This is GMail's note field.\nIt should be added as a NOTE type.\nACustomField: CustomField"},
    {"gmail-single2.vcf", 1, 0, "VCard", "Test", "TheCompany", 24, 23, "5555551121", "CustomePhoneCategory", -1, city, "NY"},
    // An unquoted LABEL parameter full of colons: its first colon ends the parameters.
    {"issue114.vcf", 1, 0, "Dummy", "Dummy", "Dummy GmbH", 3, 0, "+49 1234 56789", "Cell", 0, city, "Bad Homburg"},
    {"outlook-2003.vcf", 1, 0, "John", "Doe", "Company, The, TheDepartment", 5, 3, "BusinessFaxPhone", "Work", 4, notes,
     "This is the note field!!\nSecond line\n\nThird line is empty\n"},
    {"outlook-2007.vcf", 1, 0, "Michael", "Angstadt", "TheCompany, TheDepartment", 5, 2, "(111) 555-4444", "Cell", 4, address,
     "222 Broadway, TheOffice"},
    // No N: the names come from FN.
    {"rfc2426-example.vcf", 2, 1, "Tim", "Howes", "Netscape Communications Corp.", 3, 0, "+1-415-937-3419", "Message Work", -1,
     city, "Mountain View"},
    {"rfc6350-example.vcf", 1, 0, "Simon", "Perreault", "Viagenie", 3, 1, "+1-418-262-6501", "Work Cell Video Text", 0,
     postalCode, "G1V 2M2"},
    {"thunderbird-MoreFunctionsForAddressBook-extension.vcf", 1, 0, "John", "Doe", "TheOrganization, TheDepartment", 10, 4,
     "555-555-4444", "Pager", 5, address, "Suite 100, 222 Broadway"},
};

// TEST_P runs nothing by itself; this makes one test per row, numbered from 0 in table order, so a
// row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Files, VCardFile, testing::ValuesIn(fileCases));

}  // namespace

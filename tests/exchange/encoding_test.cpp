// Files in the encodings phones, mail programs and spreadsheets write when they do not
// say which: each is read right, and the report says how it was read.
#include "exchange/cardmapping.h"
#include "exchange/columnmap.h"
#include "exchange/csvreader.h"
#include "exchange/encodingchoice.h"
#include "exchange/vcardreader.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

using namespace exchange;

// UTF-8 text in another encoding, as another program would have written it.
std::string encoded(const std::string& utf8, const char* encoding)
{
    iconv_t cd = iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<std::size_t>(-1)) << encoding;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string names(const ReadResult& r)
{
    std::string out;
    for (const Contact& c : r.contacts)
        out += c.texts[surname] + "/" + c.texts[firstName] + "/" + c.texts[company] + " ";
    return out;
}

TEST(FileEncodings, AFileThatDoesNotSayItsEncodingIsDetected)
{
    const std::string csvJa = "Surname,First Name,Company,Phone\r\n山田,太郎,東京電力株式会社,03-1234-5678\r\n"
                              "佐藤,花子,大阪ガス,06-9876-5432\r\n鈴木,一郎,日本郵便,045-111-2222\r\n";
    const std::string csvRu = "Surname,First Name,Company\r\nИванов,Пётр,Газпром\r\nСмирнова,Анна,Почта России\r\n";
    const std::string vcardZh = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:王;小明\r\nORG:北京科技有限公司\r\n"
                                "NOTE:我们的老朋友，住在上海\r\nTEL:010-12345678\r\nEND:VCARD\r\n";
    const std::string vcardTw = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:陳;大文\r\nORG:台灣電力公司\r\n"
                                "NOTE:我們的老朋友，住在台北\r\nTEL:02-12345678\r\nEND:VCARD\r\n";
    const std::string vcardKo = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:김;민수\r\nORG:서울전자 주식회사\r\n"
                                "NOTE:우리의 오랜 친구, 부산에 살고 있습니다\r\nTEL:02-123-4567\r\nEND:VCARD\r\n";
    const struct {
        const char* encoding;
        std::string text;
        bool vcard;
        std::string shown;   // as the report names it
    } cases[] = {
        {"SHIFT_JIS", csvJa, false, "Shift_JIS"},
        {"WINDOWS-1251", csvRu, false, "WINDOWS-1251"},
        {"GB18030", vcardZh, true, "GB18030"},
        {"BIG5", vcardTw, true, "BIG5"},
        {"EUC-KR", vcardKo, true, "UHC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string bytes = encoded(c.text, c.encoding);
        const ReadResult got = c.vcard ? readVCards(bytes) : readCsv(bytes);
        const ReadResult want = c.vcard ? readVCards(c.text) : readCsv(c.text);
        EXPECT_EQ(names(got), names(want));
        ASSERT_FALSE(got.contacts.empty());
        EXPECT_EQ(got.contacts[0].texts[notes], want.contacts[0].texts[notes]);
        EXPECT_TRUE(got.problems.empty());
        EXPECT_EQ(got.warnings, std::vector<std::string>{"the file is not UTF-8; it was read as " + c.shown
                                                         + ", as detected (--encoding names another)"});
        EXPECT_TRUE(want.warnings.empty());
    }
}

TEST(FileEncodings, TheUsersEncodingWinsAndAValuesOwnCharsetStillRulesIt)
{
    // The detector cannot tell ISO-8859-2 from windows-1250 on so little text; the user can.
    const std::string polish = encoded("Surname,First Name\r\nŁącka,Bożena\r\n", "ISO-8859-2");
    ReadOptions options;
    options.encoding = "ISO-8859-2";
    const ReadResult r = readCsv(polish, options);
    EXPECT_EQ(names(r), "Łącka/Bożena/ ");
    EXPECT_EQ(r.warnings, std::vector<std::string>{"the file was read as ISO-8859-2"});

    // A value's CHARSET is its own; the rest of the file is in the user's encoding.
    const std::string vcard = "BEGIN:VCARD\r\nN;CHARSET=UTF-8:" + std::string("Müller;Jörg") + "\r\nORG:"
                              + encoded("Łódź", "ISO-8859-2") + "\r\nEND:VCARD\r\n";
    const ReadResult v = readVCards(vcard, options);
    EXPECT_EQ(names(v), "Müller/Jörg/Łódź ");

    // Shift_JIS by any of its names reads a 0x5C trail byte as part of its character.
    options.encoding = "shift_jis";
    EXPECT_EQ(names(readCsv(encoded("Surname\r\n表\r\n", "CP932"), options)), "表// ");

    EXPECT_TRUE(isKnownEncoding("Shift_JIS"));
    EXPECT_TRUE(isKnownEncoding("gb18030"));
    EXPECT_FALSE(isKnownEncoding("no-such-encoding"));
}

TEST(ColumnMaps, AHeaderlessFileIsReadByTheUsersMap)
{
    ColumnMap map;
    std::string error;
    ASSERT_TRUE(parseColumnMap("first,surname,,email, Tel ,notes", map, error)) << error;
    ReadOptions options;
    options.columns = map;
    const ReadResult r = readCsv("Ann,Berg,x,ann@example.org,+49 30 1,met in Rome\r\nBo,Ek,y,,555\r\n", options);
    ASSERT_EQ(r.contacts.size(), 2u);
    EXPECT_EQ(names(r), "Berg/Ann/ Ek/Bo/ ");
    EXPECT_EQ(r.contacts[0].texts[notes], "met in Rome");
    ASSERT_EQ(r.contacts[0].entries.size(), 2u);
    EXPECT_EQ(r.contacts[0].entries[0].kind, 'e');
    EXPECT_EQ(r.contacts[0].entries[1].number, "+49 30 1");
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.contacts[1].line, 2);

    // A header row of names Ringlore does not know is passed over, and said so.
    const ReadResult headed = readCsv("Vorname;Nachname;;E-Post;Telefon\r\nAnn;Berg;;ann@example.org;1\r\n", options);
    EXPECT_EQ(names(headed), "Berg/Ann/ ");
    EXPECT_EQ(headed.warnings, std::vector<std::string>{"line 1 is taken for a header row and passed over"});

    const struct {
        const char* map;
        const char* error;
    } bad[] = {
        {"first,colour", "column 2: \"colour\" is not a field a column can give"},
        {",,", "the column map names no field"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(parseColumnMap(b.map, map, error));
        EXPECT_EQ(error, b.error);
    }
}

TEST(WholeNames, AOneValueNameIsSplitToFitElseKeptWholeInNotes)
{
    const struct {
        std::string fn;
        std::string first, last;   // as stored
        std::string notes;
    } cases[] = {
        {"Anna Maria Smith", "Anna Maria", "Smith", ""},
        // 34 characters before the last blank: the split moves left.
        {"Maximilian Alexander Friedrich von Hohenzollern", "Maximilian Alexander Friedrich", "Von Hohenzollern", ""},
        // No blank leaves both parts short enough.
        {"Bartholomew Featherstonehaugh-Cholmondeley-Smythe", "Bartholomew", "Featherstonehaugh-Cholmond",
         "Name: Bartholomew Featherstonehaugh-Cholmondeley-Smythe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fn);
        const ReadResult r = readVCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + c.fn + "\r\nTEL:1\r\nEND:VCARD\r\n");
        ASSERT_EQ(r.contacts.size(), 1u);
        const MappedCard m = mapContact(r.contacts[0]);
        EXPECT_EQ(m.card.texts[firstName], c.first);
        EXPECT_EQ(m.card.texts[surname], c.last.substr(0, 25));
        EXPECT_EQ(m.card.texts[notes], c.notes);
    }
    // The same rule for a CSV's one name column.
    const MappedCard csv = mapContact(readCsv("Name\r\nMaximilian Alexander Friedrich von Hohenzollern\r\n").contacts.at(0));
    EXPECT_EQ(csv.card.texts[surname], "Von Hohenzollern");
}

}  // namespace

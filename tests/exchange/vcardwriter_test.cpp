/*
 * Checks the text that appendVCard produces for a Contact in versions 2.1, 3.0 and 4.0, mostly by
 * comparing whole output lines. Small builders make the contacts, written() turns one into text,
 * and the line helpers split or unfold that text for comparison. The quoted-printable and
 * type-word helpers decode parts of it independently of the writer. Two tests also go the other
 * way: one feeds the written type words to the shared rules, the last reads whole cards back and
 * compares Notes and entries.
 */
#include "exchange/vcardwriter.h"

#include "exchange/cardmapping.h"
#include "exchange/vcardreader.h"

#include "exchange/textcodec.h"
#include "exchange/typewords.h"
#include "store/engine/asciicase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace exchange;

namespace {

// appendVCard adds to the end of its string, so a fresh one is used here to get one card alone.
// Tests of several cards in one string call appendVCard themselves.
std::string written(const Contact& contact, VCardVersion version)
{
    std::string out;
    appendVCard(out, contact, version);
    return out;
}

// Physical lines, without their CRLF.
std::vector<std::string> physicalLines(const std::string& text)
{
    // Folded continuation lines count as lines here and keep their leading space, which the length
    // checks need. Use unfoldedLines to compare a long value.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CRLF at " << start;
        // Without this break, end + 2 would wrap round to 1 and the loop would start over near the
        // beginning.
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> unfoldedLines(std::string text)
{
    // A fold is CRLF and one space, and all three octets go: "NOTE:ab\r\n cd" becomes "NOTE:abcd".
    // A space that belongs to the text survives, because it stands beside the fold's own space.
    for (std::size_t at; (at = text.find("\r\n ")) != std::string::npos;)
        text.erase(at, 3);
    return physicalLines(text);
}

// Gives the first match, or an empty string when there is none, so a missing property shows up as
// a failed comparison. A line shorter than the start compares unequal.
std::string lineStarting(const std::vector<std::string>& lines, const std::string& start)
{
    for (const auto& line : lines)
        if (line.compare(0, start.size(), start) == 0)
            return line;
    return {};
}

Contact named(const std::string& first, const std::string& last)
{
    Contact c;
    c.texts[firstName] = first;
    c.texts[surname] = last;
    return c;
}

// A preference of 0 means not preferred: such entries are written with no PREF mark in any
// version.
ContactEntry entry(char kind, std::string number, std::string description = {}, int preference = 0)
{
    ContactEntry e;
    e.kind = kind;
    e.number = std::move(number);
    e.description = std::move(description);
    e.preference = preference;
    return e;
}

TEST(VCardWriter, WritesASmallCardExactlyInEachVersion)
{
    Contact c = named("Anna", "Berg");
    c.texts[company] = "Acme";
    c.texts[tel] = "999";   // derived from the default entry: never written
    c.texts[address] = "1 Main St";
    c.texts[city] = "Springfield";
    c.texts[postalCode] = "12345";
    c.texts[notes] = "Call after 6";
    c.texts[title] = "Chief";
    // The three entries take the three paths: a description that is a type word, no description,
    // and one that needs a label. "Büro" still yields the type word work, but the label carries
    // the exact text.
    c.entries = {entry('v', "555 0100", "Home", 1), entry('e', "anna@example.org"), entry('o', "555 0102", "B\u00fcro")};

    const std::string head = "BEGIN:VCARD\r\nVERSION:";
    // These properties are plain ASCII with nothing to escape, so the three versions write them
    // alike. The versions part ways in VERSION, the type parameters and the encoding of the label.
    const std::string common = "N:Berg;Anna;;;\r\nFN:Anna Berg\r\nORG:Acme\r\nTITLE:Chief\r\n"
                               "ADR:;;1 Main St;Springfield;;12345;\r\nNOTE:Call after 6\r\n";
    const struct {
        VCardVersion version;
        std::string expected;
    } cases[] = {
        {VCardVersion::v40, head + "4.0\r\n" + common
                                + "TEL;TYPE=home,voice;PREF=1:555 0100\r\nEMAIL:anna@example.org\r\n"
                                  "item1.TEL;TYPE=work,x-other:555 0102\r\nitem1.X-ABLabel:B\u00fcro\r\nEND:VCARD\r\n"},
        {VCardVersion::v30, head + "3.0\r\n" + common
                                + "TEL;TYPE=HOME,VOICE,PREF:555 0100\r\nEMAIL;TYPE=INTERNET:anna@example.org\r\n"
                                  "item1.TEL;TYPE=WORK,X-OTHER:555 0102\r\nitem1.X-ABLabel:B\u00fcro\r\nEND:VCARD\r\n"},
        {VCardVersion::v21, head + "2.1\r\n" + common
                                + "TEL;HOME;VOICE;PREF:555 0100\r\nEMAIL;INTERNET:anna@example.org\r\n"
                                  "item1.TEL;WORK;X-OTHER:555 0102\r\n"
                                  "item1.X-ABLabel;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:B=C3=BCro\r\nEND:VCARD\r\n"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(written(c, k.version), k.expected) << static_cast<int>(k.version);
}

TEST(VCardWriter, NameLinesAndWhichOptionalPropertiesAppear)
{
    // N keeps its four semicolons even when parts are empty. FN takes the names that exist, with
    // no stray space, then falls back to the company and at last to an empty value.
    const struct {
        std::string first, last, company;
        std::string n, fn;
    } cases[] = {
        {"Anna", "", "Acme", "N:;Anna;;;", "FN:Anna"},
        {"", "Berg", "Acme", "N:Berg;;;;", "FN:Berg"},
        {"", "", "Acme", "N:;;;;", "FN:Acme"},
        {"", "", "", "N:;;;;", "FN:"},
    };
    for (const auto& k : cases) {
        Contact c = named(k.first, k.last);
        c.texts[company] = k.company;
        const auto lines = physicalLines(written(c, VCardVersion::v40));
        // Index 0 is BEGIN and 1 is VERSION, so N and FN stand at 2 and 3. Several tests below
        // rely on this order and on entries starting at 4 when no other field is set.
        EXPECT_EQ(lines.at(2), k.n);
        EXPECT_EQ(lines.at(3), k.fn);
    }

    EXPECT_EQ(written(Contact{}, VCardVersion::v30), "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:\r\nEND:VCARD\r\n");
    Contact onlyCountry;
    onlyCountry.texts[country] = "Norway";
    // ADR has seven components and the country is the last, so six semicolons come before it. One
    // filled part is enough for the line to appear.
    EXPECT_EQ(lineStarting(physicalLines(written(onlyCountry, VCardVersion::v40)), "ADR"), "ADR:;;;;;;Norway");
}

TEST(VCardWriter, EscapesEachComponentByVersion)
{
    // In 2.1 a value that does not fit on a plain line goes out under this prefix. Backslash
    // escaping comes first and the octets are encoded after it, so "Café; Bar" gives "Caf=C3=A9\;
    // Bar".
    const std::string qp = "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    const struct {
        VCardVersion version;
        std::string note, expected;
    } cases[] = {
        {VCardVersion::v40, "a\\b,c;d\ne", "NOTE:a\\\\b\\,c\\;d\\ne"},
        {VCardVersion::v30, "a\\b,c;d\ne", "NOTE:a\\\\b\\,c\\;d\\ne"},
        {VCardVersion::v30, "one\r\ntwo\rthree", "NOTE:one\\ntwo\\nthree"},
        {VCardVersion::v21, "a\\b,c;d:e", "NOTE:a\\\\b,c\\;d:e"},
        {VCardVersion::v21, "Caf\u00e9; Bar", qp + "Caf=C3=A9\\; Bar"},
        {VCardVersion::v21, "a=b\tc ", qp + "a=3Db=09c=20"},
        {VCardVersion::v21, "x\ny", qp + "x=0D=0Ay"},
    };
    // Expected strings are physical lines, so the notes here must stay short enough not to be
    // folded.
    for (const auto& k : cases) {
        Contact c;
        c.texts[notes] = k.note;
        EXPECT_EQ(lineStarting(physicalLines(written(c, k.version)), "NOTE"), k.expected)
            << static_cast<int>(k.version) << " " << k.note;
    }

    // Separators between components stay bare; those inside a component are escaped,
    // and in 2.1 a name's commas too, which readers take for list separators there.
    const Contact c = named("A,B", "O;Neil");
    // N puts the surname first: "O;Neil" fills the first component and "A,B" the second. If the
    // inner semicolon were left bare, a reader would count one component too many.
    EXPECT_EQ(physicalLines(written(c, VCardVersion::v30)).at(2), "N:O\\;Neil;A\\,B;;;");
    EXPECT_EQ(physicalLines(written(c, VCardVersion::v21)).at(2), "N:O\\;Neil;A\\,B;;;");
}

// Joins a quoted-printable value from line first onwards and decodes it. The prefix is removed
// from that first line by its length, without being compared, so the caller must have found the
// right line. Pass an empty prefix to start at a continuation line.
std::string decodedQuotedPrintable(const std::vector<std::string>& lines, std::size_t first, const std::string& prefix)
{
    std::string encoded;
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::string line = lines[i];
        // The limit of 76 includes the "=" of a soft break, so the length is checked before that
        // sign is removed.
        EXPECT_LE(line.size(), 76u) << line;
        if (i == first)
            line.erase(0, prefix.size());
        // An "=" in the text itself is written as =3D, so one at the end of a line can only be a
        // soft break. The first line without it ends the value.
        const bool soft = !line.empty() && line.back() == '=';
        if (soft)
            line.pop_back();
        encoded += line;
        if (!soft)
            break;
    }
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '=') {
            decoded += encoded[i];
            continue;
        }
        EXPECT_LE(i + 3, encoded.size());
        // Two hex digits make one octet: "=C3" gives 0xC3. The index then moves by 2 here and by 1
        // in the loop header, past the whole escape.
        decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return decoded;
}

TEST(VCardWriter, QuotedPrintableKeepsLinesTo76OctetsAndDecodesBack)
{
    Contact c;
    std::string note = "Gr\u00fc\u00dfe aus K\u00f6ln\nZweite Zeile = wichtig, ganz wichtig\n";
    // Mixes characters that encode to different lengths, so soft breaks meet them at varying
    // offsets: é takes 6 octets, € takes 9 and "x=" takes 4. The 40 rounds alone make 13 * 19 + 6
    // = 253 octets, far more than one line holds.
    for (int i = 0; i < 40; ++i)
        note += i % 3 == 0 ? "\u00e9" : i % 3 == 1 ? "\u20ac" : "x=";
    note += "\nEnde ";
    c.texts[notes] = note;
    const auto lines = physicalLines(written(c, VCardVersion::v21));
    const std::string prefix = "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    std::size_t first = 0;
    while (first < lines.size() && lines[first].compare(0, prefix.size(), prefix) != 0)
        ++first;
    ASSERT_LT(first, lines.size());
    // The count includes END:VCARD, so the note itself took at least three lines.
    ASSERT_GT(lines.size() - first, 3u);   // soft breaks were needed

    std::string expected = note;
    // The writer sends each line break as =0D=0A, so the expected text needs CRLF. Stepping by 2
    // passes the inserted pair; a smaller step would find the same "\n" again and never finish.
    for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2)
        expected.replace(at, 1, "\r\n");
    EXPECT_EQ(decodedQuotedPrintable(lines, first, prefix), expected);
    // Decoding from line i starts at that line's first octet. Had a character been cut just before
    // it, the result would open with a stray continuation byte and not be valid UTF-8.
    for (std::size_t i = first; lines[i].back() == '='; ++i)
        EXPECT_TRUE(isValidUtf8(decodedQuotedPrintable(lines, i, i == first ? prefix : ""))) << "character split at line " << i;
}

TEST(VCardWriter, FoldsLongLinesAt75OctetsWithoutSplittingCharacters)
{
    std::string ascii;
    for (int i = 0; i < 200; ++i)
        ascii += static_cast<char>('a' + i % 26);
    // Cycles through characters of 2, 3 and 4 octets, 180 in all, so a cut at a fixed octet count
    // would land inside some of them.
    std::string wide;
    for (int i = 0; i < 60; ++i)
        wide += i % 3 == 0 ? "\u00e9" : i % 3 == 1 ? "\u20ac" : "\U0001D11E";
    // Neither text holds anything to escape, so the unfolded line must equal "NOTE:" and the note
    // unchanged. The wide text is not tried in 2.1, where non-ASCII goes out as quoted-printable
    // with soft breaks instead of folds.
    const struct {
        VCardVersion version;
        std::string note;
    } cases[] = {
        {VCardVersion::v40, ascii}, {VCardVersion::v30, ascii}, {VCardVersion::v21, ascii},
        {VCardVersion::v40, wide}, {VCardVersion::v30, "x" + wide},   // another start, other cut points
    };
    for (const auto& k : cases) {
        Contact c;
        c.texts[notes] = k.note;
        const std::string text = written(c, k.version);
        for (const auto& line : physicalLines(text)) {
            EXPECT_LE(line.size(), 75u) << line;
            EXPECT_TRUE(isValidUtf8(line)) << line;
        }
        EXPECT_EQ(lineStarting(unfoldedLines(text), "NOTE"), "NOTE:" + k.note);
    }
    Contact exact;   // NOTE: and 70 octets make 75: one line; one more folds
    exact.texts[notes] = std::string(70, 'n');
    // Six lines are BEGIN, VERSION, N, FN, NOTE and END; the seventh below is the continuation
    // that holds the last "n".
    EXPECT_EQ(physicalLines(written(exact, VCardVersion::v40)).size(), 6u);
    exact.texts[notes] += 'n';
    EXPECT_EQ(physicalLines(written(exact, VCardVersion::v40)).size(), 7u);
}

TEST(VCardWriter, DescriptionsGoAsTypeWordsOrAsLabels)
{
    // Type words alone are used when they give the description back exactly. Otherwise the entry
    // gets an item group and a label, with a type word added where one fits: "Privat" gives home.
    // "home" needs a label too, since the word would read back as "Home".
    const struct {
        char kind;
        std::string description;
        std::vector<std::string> expected;
    } cases[] = {
        {'v', "Home", {"TEL;TYPE=home,voice:1"}},
        {'v', "Work Cell", {"TEL;TYPE=work,cell,voice:1"}},
        {'f', "Home", {"TEL;TYPE=home,fax:1"}},
        {'v', "", {"TEL;TYPE=voice:1"}},
        {'o', "", {"TEL;TYPE=x-other:1"}},
        {'e', "Home", {"EMAIL;TYPE=home:1"}},
        {'e', "", {"EMAIL:1"}},
        {'v', "B\u00fcro", {"item1.TEL;TYPE=work,voice:1", "item1.X-ABLabel:B\u00fcro"}},
        {'v', "home", {"item1.TEL;TYPE=home,voice:1", "item1.X-ABLabel:home"}},
        {'e', "Privat", {"item1.EMAIL;TYPE=home:1", "item1.X-ABLabel:Privat"}},
        {'v', "a,b;c", {"item1.TEL;TYPE=voice:1", "item1.X-ABLabel:a\\,b\\;c"}},
    };
    for (const auto& k : cases) {
        Contact c;
        c.entries = {entry(k.kind, "1", k.description)};
        auto lines = physicalLines(written(c, VCardVersion::v40));
        lines.erase(lines.begin(), lines.begin() + 4);   // BEGIN, VERSION, N, FN
        lines.pop_back();                                // END
        EXPECT_EQ(lines, k.expected) << k.kind << " " << k.description;
    }
}

std::vector<std::string> typeWordsOf(const std::string& line)
{
    std::vector<std::string> words;
    const std::size_t at = line.find(";TYPE=");
    if (at == std::string::npos)
        return words;
    // For "TEL;TYPE=HOME,VOICE:1" the match is at 3, the list starts at 9 and the colon is at 19,
    // so 19 - 3 - 6 = 10 octets are taken: "HOME,VOICE".
    const std::string list = line.substr(at + 6, line.find_first_of(";:", at + 6) - at - 6);
    // With no further comma, min() gives the list's size, so start becomes size + 1 and the loop
    // ends after the last word. The words are lowered because 3.0 writes them in capitals.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        words.push_back(store_text::lowerAscii(list.substr(start, comma - start)));
        start = comma + 1;
    }
    return words;
}

// Whatever the writer chooses, the shared type-word rules (or the label) must give the
// entry's kind and description back.
TEST(VCardWriter, EveryKindAndDescriptionReadsBackThroughTheTypeWords)
{
    const std::vector<std::string> descriptions = {"", "Home", "Work", "Cell", "Car", "Pager", "Video", "BBS",
                                                   "Modem", "ISDN", "Message", "Main", "iPhone", "Text",
                                                   "Textphone", "PCS", "Other", "Home Cell", "Work Pager", "Fax"};
    // Version 2.1 is left out because it writes bare words such as ";HOME;VOICE", which
    // typeWordsOf does not find.
    for (const VCardVersion version : {VCardVersion::v30, VCardVersion::v40}) {
        for (const char kind : {'v', 'f', 'o', 'e'}) {
            for (const auto& description : descriptions) {
                Contact c;
                c.entries = {entry(kind, "1", description)};
                const auto lines = physicalLines(written(c, version));
                const std::string property = lines.at(4);
                const auto words = typeWordsOf(property);
                // An e-mail entry is told by its property name, and in 4.0 it may have no type
                // words at all.
                if (kind != 'e') {
                    EXPECT_EQ(kindFromTypes(words), kind) << property;
                }
                const std::string label = lineStarting(lines, "item1.X-ABLabel:");
                // "item1.X-ABLabel:" is 16 octets long. A label, when present, overrides what the
                // type words say.
                const std::string got = label.empty() ? descriptionFromTypes(words) : label.substr(16);
                EXPECT_EQ(got, description) << property;
                // The group prefix and the label must come together: a prefix with no label, or a
                // label with no grouped property, fails here.
                EXPECT_EQ(property.rfind("item1.", 0) == 0, !label.empty()) << property;
            }
        }
    }
}

TEST(VCardWriter, LabelGroupsCountPerCard)
{
    Contact c;
    // "Home" needs no label and so uses up no number, which makes the e-mail item2 and not item3.
    c.entries = {entry('v', "1", "Eins"), entry('v', "2", "Home"), entry('e', "3", "Zwei")};
    std::string out;
    appendVCard(out, c, VCardVersion::v30);
    appendVCard(out, c, VCardVersion::v30);
    std::vector<std::string> groups;
    for (const auto& line : physicalLines(out))
        if (line.rfind("item", 0) == 0)
            groups.push_back(line);
    const std::vector<std::string> once = {"item1.TEL;TYPE=VOICE:1", "item1.X-ABLabel:Eins",
                                           "item2.EMAIL;TYPE=INTERNET:3", "item2.X-ABLabel:Zwei"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(groups, twice);
    // The second card must equal the first to the octet, so no count may carry over from one call
    // to the next.
    EXPECT_EQ(out.substr(0, out.size() / 2), out.substr(out.size() / 2));
}

TEST(VCardWriter, MarksPreferredEntriesInEachVersion)
{
    Contact c;
    // Version 4.0 writes the preference as a number, with 250 held down to 100. The older versions
    // have a bare PREF, so the 1, 2 and 250 look the same there.
    c.entries = {entry('v', "111", "Home", 1), entry('e', "a@b.c", "", 2), entry('v', "222"), entry('f', "333", "", 250)};
    const struct {
        VCardVersion version;
        std::vector<std::string> expected;
    } cases[] = {
        {VCardVersion::v40, {"TEL;TYPE=home,voice;PREF=1:111", "EMAIL;PREF=2:a@b.c", "TEL;TYPE=voice:222", "TEL;TYPE=fax;PREF=100:333"}},
        {VCardVersion::v30, {"TEL;TYPE=HOME,VOICE,PREF:111", "EMAIL;TYPE=INTERNET,PREF:a@b.c", "TEL;TYPE=VOICE:222", "TEL;TYPE=FAX,PREF:333"}},
        {VCardVersion::v21, {"TEL;HOME;VOICE;PREF:111", "EMAIL;INTERNET;PREF:a@b.c", "TEL;VOICE:222", "TEL;FAX;PREF:333"}},
    };
    for (const auto& k : cases) {
        auto lines = physicalLines(written(c, k.version));
        const std::vector<std::string> entries(lines.begin() + 4, lines.end() - 1);
        EXPECT_EQ(entries, k.expected) << static_cast<int>(k.version);
    }
}

}  // namespace

namespace {

// What the import keeps in Notes of values with no field goes back out as the
// properties they came from, and reads back as the same Notes.
TEST(VCardWriter, NotesLinesGoBackAsTheirProperties)
{
    // The company field is already filled, so "Company: Co 2" becomes a second ORG. "Name:"
    // replaces the FN that would be built from John and Doe. No entry has the number 99, so that
    // label line stays a NOTE.
    Contact names = named("John", "Doe");
    names.texts[company] = "First Corp";
    names.texts[notes] = "Met\nLabel of 99: x\nName: Johnny D.\nName prefix: Dr.\nName suffix: Jr.\nNickname: Jo"
                         "\nURL: http://a.b/c;d\nBirthday: 1970-01-02\nCompany: Co 2";
    Contact more = named("Ann", "Lee");
    // The address line's parts are street, city, region and postal code, so "St 2; City; ; 222"
    // leaves the region empty. "Holiday" is no type word and needs a label; it is item2 because
    // the entry below takes item1.
    more.texts[address] = "Home St 1";
    more.texts[title] = "Boss";
    more.texts[notes] = "Title: Chair\nAddress (Work): St 2; City; ; 222\nAddress (Holiday): Beach 3"
                        "\nIMPP: xmpp:an-eleven-long@jabber.org\nLabel of 12: Mobiltelefon Büro\nE-mail: jacob.jingleheimer@exa.com";
    ContactEntry e;
    e.number = "12";
    // The description is the first 15 characters of the label kept in Notes for the same number.
    // The full text is what gets written, and reading it back must yield both the short
    // description and the Notes line.
    e.description = "Mobiltelefon Bü";
    more.entries = {e};
    for (const VCardVersion version : {VCardVersion::v40, VCardVersion::v30, VCardVersion::v21}) {
        SCOPED_TRACE(static_cast<int>(version));
        const std::string cards = written(names, version) + written(more, version);
        // Exact lines are compared for 4.0 alone, and in no particular order; the older versions
        // spell and encode them differently. The reading back below covers all three.
        if (version == VCardVersion::v40) {
            const auto lines = unfoldedLines(cards);
            for (const char* line :
                 {"N:Doe;John;;Dr.;Jr.", "FN:Johnny D.", "NOTE:Met", "NICKNAME:Jo", "URL:http://a.b/c\\;d", "BDAY:1970-01-02",
                  "ORG:First Corp", "ORG:Co 2", "NOTE:Label of 99: x", "TITLE:Boss", "TITLE:Chair",
                  "ADR;TYPE=work:;;St 2;City;;222;", "item2.ADR:;;Beach 3;;;;", "item2.X-ABLabel:Holiday",
                  "IMPP:xmpp:an-eleven-long@jabber.org", "item1.X-ABLabel:Mobiltelefon Büro",
                  "EMAIL:jacob.jingleheimer@exa.com"})
                EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << cards;
        }
        const ReadResult back = readVCards(cards);
        ASSERT_EQ(back.contacts.size(), 2u);
        EXPECT_EQ(mapContact(back.contacts[0]).card.texts[notes], names.texts[notes]);
        const MappedCard m = mapContact(back.contacts[1]);
        EXPECT_EQ(m.card.texts[notes], more.texts[notes]);
        // The IMPP and e-mail lines must return to Notes and not turn into entries, so the
        // telephone number is the one entry left.
        ASSERT_EQ(m.entries.size(), 1u);
        EXPECT_EQ(m.entries[0].description, "Mobiltelefon Bü");
    }
}

}  // namespace

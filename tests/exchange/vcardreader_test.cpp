/*
 * Feeds hand-written vCard text to readVCards and compares what comes back as plain text.
 * summary() flattens one contact with its lines for Notes and its warnings, outline() a whole
 * result with its problems, so a table row can state the full outcome and anything unexpected
 * shows as a difference. Single cards run as parameterised tests inside a fixed BEGIN and END;
 * whole files, with nesting, stray lines, byte order marks and missing ends, run in loops.
 * Warnings stay with a card that is kept, while problems belong to the file.
 */
#include "exchange/vcardreader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using exchange::Contact;
using exchange::readVCards;

// A card as one line of text: its non-empty texts, then its entries as
// kind:number:description (":L" when labelled, ":pN" when preferred), then its lines for
// Notes ("+ "), then its warnings ("! ").
std::string summary(const Contact& c)
{
    // Indexed like c.texts, so the order has to follow the fields', and a text added there needs a
    // name here, or names[i] reads past the end.
    static const char* const names[] = {"first", "sur", "company", "tel", "address", "city",
                                        "province", "postal", "country", "notes", "title"};
    std::string out;
    // The separator depends on out being empty, so a card with nothing in it gives "", as the
    // KIND:org row expects.
    const auto add = [&](const std::string& part) {
        if (!out.empty())
            out += " | ";
        out += part;
    };
    for (std::size_t i = 0; i < c.texts.size(); ++i)
        if (!c.texts[i].empty())
            add(std::string(names[i]) + "=" + c.texts[i]);
    for (const auto& e : c.entries) {
        std::string entry = std::string(1, e.kind) + ":" + e.number + ":" + e.description;
        if (e.labelled)
            entry += ":L";
        // 0 stands for no preference. A PREF=0 in the file does not collide with it, since it is
        // read as 1.
        if (e.preference != 0)
            entry += ":p" + std::to_string(e.preference);
        add(entry);
    }
    for (const auto& x : c.extras)
        add("+ " + x);
    for (const auto& w : c.warnings)
        add("! " + w);
    return out;
}

struct CardCase {
    const char* what;
    // Has to end with a line end, since END:VCARD is appended directly behind it.
    std::string body;       // the lines between BEGIN:VCARD and END:VCARD
    std::string expected;   // summary() of the one card read
};

// GoogleTest shows this in place of the struct's bytes, so a failing case is known by its title.
void PrintTo(const CardCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReadOneCard : public testing::TestWithParam<CardCase> {};

TEST_P(ReadOneCard, GivesTheExpectedContact)
{
    const CardCase& c = GetParam();
    const auto result = readVCards("BEGIN:VCARD\r\n" + c.body + "END:VCARD\r\n");
    // The message is evaluated on failure alone, when there is a problem for front() to return.
    EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
    // ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(result.contacts.size(), 1u);
    EXPECT_EQ(summary(result.contacts.front()), c.expected);
    EXPECT_EQ(result.contacts.front().line, 1);
}

const CardCase cardCases[] = {
    // Line ends and folding.
    {"CRLF fold with a space", "VERSION:3.0\r\nN:Do\r\n e;Jo\r\n  hn\r\n", "first=Jo hn | sur=Doe"},
    {"LF fold with a tab, CR line ends", "N:Doe;John\nNOTE:one\n\ttwo\rTITLE:Boss\r", "first=John | sur=Doe | notes=onetwo | title=Boss"},
    {"empty lines passed over", "\r\nN:Doe;John\r\n\r\n\r\n", "first=John | sur=Doe"},
    // Quoted-printable: a soft break continues whatever the next line begins with.
    {"QP soft breaks", "VERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0A=\r\nLine two=\r\n and three\r\nTITLE:T\r\n",
     "notes=Line one\nLine two and three | title=T"},
    {"bare QUOTED-PRINTABLE with a charset", "N;CHARSET=UTF-8;QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6=\r\nrg\r\n",
     "first=Jörg | sur=Müller"},
    {"an invalid '=' sequence kept", "NOTE;ENCODING=QUOTED-PRINTABLE:a=ZZb=3D=4\r\n", "notes=a=ZZb==4"},
    {"base64 text value", "NOTE;ENCODING=b:SGVs\r\n bG8=\r\n", "notes=Hello"},
    // Character sets.
    {"ISO-8859-1", "N;CHARSET=ISO-8859-1:M\xFCller;J\xF6rg\r\n", "first=Jörg | sur=Müller"},
    {"Shift_JIS, a trail byte 0x5C not taken for an escape",
     "N;CHARSET=Shift_JIS:\x83\x5C;\x93\xFA\x96\x7B\r\nTITLE;CHARSET=SHIFT_JIS:a\\;b\r\n", "first=日本 | sur=ソ | title=a;b"},
    {"Shift_JIS bytes replaced", "NOTE;CHARSET=Shift_JIS:ok\x81\r\n",
     "notes=ok\xEF\xBF\xBD | ! NOTE: characters not valid in Shift_JIS were replaced"},
    {"no charset and not UTF-8", "NOTE:Caf\xE9\r\n", "notes=Café"},
    {"unknown charset", "TITLE;CHARSET=X-NO-SUCH-SET:Chef\r\n",
     "title=Chef | ! TITLE: character set X-NO-SUCH-SET is unknown, read as UTF-8"},
    // Escaping, the same in every version.
    {"escapes", "NOTE:a\\,b\\;c\\\\d\\ne\\Nf\\:g\\\r\n", "notes=a,b;c\\d\ne\nf\\:g\\"},
    {"escaped ';' in ADR, Apple's bare comma kept",
     "ADR;TYPE=HOME:Box 7;Rear\\; Door;Silicon Alley 5,;New York;NY;12345;USA\r\nADR:;;Second;;;;\r\n",
     "address=Silicon Alley 5,, Rear; Door, Box 7 | city=New York | province=NY | postal=12345 | country=USA"
     " | + Address: Second"},
    {"N: commas become blanks, escaped ones stay; prefix and suffix for Notes",
     "N:Doe;John;Richter,James;Mr.;Sr.\r\n", "first=John Richter James | sur=Doe | + Name prefix: Mr. | + Name suffix: Sr."},
    {"N: escaped comma", "N:Doe;John;Richter\\, James\r\n", "first=John Richter, James | sur=Doe"},
    {"ORG joined, every NOTE; further ORG and TITLE for Notes",
     "ORG:IBM;;Accounting\r\nORG:Other;Dept\r\nTITLE:One\r\nTITLE:Two\r\nNOTE:a\r\nNOTE:\r\nNOTE:b\r\n",
     "company=IBM, Accounting | notes=a\nb | title=One | + Company: Other, Dept | + Title: Two"},
    // What has no field goes to Notes as labelled lines.
    {"NICKNAME, URL and BDAY", "N:Doe;John\r\nNICKNAME:Johnny\r\nURL:https://example.org/~john\r\nBDAY:1970-01-02\r\n",
     "first=John | sur=Doe | + Nickname: Johnny | + URL: https://example.org/~john | + Birthday: 1970-01-02"},
    {"further addresses, by type or by label",
     "ADR;TYPE=home:;;Home St 1;Town;;111;\r\nADR;TYPE=work:;;Work St 2;City;;222;DE\r\nitem1.ADR:;;Beach 3;;;;\r\n"
     "item1.X-ABLabel:Holiday\r\n",
     "address=Home St 1 | city=Town | postal=111 | + Address (Work): Work St 2; City; ; 222; DE | + Address (Holiday): Beach 3"},
    {"SIP and messaging addresses are entries of kind Other, or Notes when too long",
     "TEL;VALUE=uri:sip:ann@voip.example\r\nIMPP;X-SERVICE-TYPE=Jabber:xmpp:ann@jabber.org\r\nX-SIP:ann@sip.example\r\n"
     "IMPP:xmpp:a-very-long-name@jabber.example.org\r\nX-SKYPE:ann.smith\r\nIMPP:aim:ann\r\nTEL;TYPE=voice:sip:kept@voice\r\n",
     "o:sip:ann@voip.example: | o:xmpp:ann@jabber.org:Jabber | o:ann@sip.example:SIP | o:ann.smith:Skype | o:aim:ann:AIM"
     " | v:sip:kept@voice: | + IMPP: xmpp:a-very-long-name@jabber.example.org"},
    {"a type word that says nothing known is the entry's label",
     "TEL;TYPE=x-Grandma:1\r\nEMAIL;TYPE=school:a@b\r\nTEL;TYPE=HOME;TYPE=x-Evening:2\r\nTEL;X-Custom;CELL:3\r\n",
     "v:1:Grandma:L | e:a@b:school:L | v:2:Home | v:3:Cell"},
    // Entries.
    {"no TEL at all", "N:Doe;John\r\n", "first=John | sur=Doe"},
    {"2.1 bare parameters", "TEL;WORK;FAX:1\r\nTEL;CELL;PREF:2\r\nEMAIL;INTERNET:a@b.c\r\nTEL;PAGER:3\r\n",
     "f:1:Work | v:2:Cell:p1 | e:a@b.c: | o:3:Pager"},
    {"repeated and listed TYPE", "TEL;type=WORK;type=VOICE:1\r\nTEL;TYPE=HOME,FAX:2\r\nTEL;TYPE=\"work,cell\":3\r\n",
     "v:1:Work | f:2:Home | v:3:Work Cell"},
    {"4.0 PREF=n, clamped", "TEL;PREF=1:1\r\nTEL;PREF=2:2\r\nTEL;PREF=500:3\r\nTEL;PREF=0:4\r\n",
     "v:1::p1 | v:2::p2 | v:3::p100 | v:4::p1"},
    {"3.0 type=pref twice", "TEL;type=CELL;type=pref:1\r\nEMAIL;type=INTERNET;type=pref:x@y\r\nTEL;type=HOME:2\r\n",
     "v:1:Cell:p1 | e:x@y::p1 | v:2:Home"},
    {"tel: URIs, and a text that begins with tel:",
     "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\r\nTEL:TEL:+49 1\r\n"
     "TEL;VALUE=text:tel:555 1234\r\n",
     "v:+1-418-656-9254;ext=102:Work:p1 | v:+49 1: | v:tel:555 1234:"},
    {"X-ABLabel of the group, before or after, any case",
     "item1.TEL:1\r\nITEM1.X-ABLabel:_$!<AssistantPhone>!$_\r\nitem2.x-ablabel:Grand Central\r\nitem2.EMAIL;TYPE=HOME:a@b\r\n"
     "item3.TEL;TYPE=CELL:3\r\nTEL;TYPE=HOME:4\r\n",
     "v:1:AssistantPhone:L | e:a@b:Grand Central:L | v:3:Cell | v:4:Home"},
    {"colon inside a quoted parameter", "TEL;X-ID=\"a:b;c\";TYPE=HOME:123\r\n", "v:123:Home"},
    {"a quote left open", "TEL;X-ID=\"a;TYPE=HOME:123\r\n", "v:123:Home"},
    // Names from FN.
    {"FN split at its last blank", "FN:Anna Maria  Smith\r\n", "first=Anna Maria | sur=Smith"},
    {"FN of one word", "N:;;;Dr.;\r\nFN:Cher\r\n", "first=Cher | + Name prefix: Dr."},
    {"FN that N does not give is kept", "N:Doe;;;;\r\nFN:John Doe\r\n", "sur=Doe | + Name: John Doe"},
    {"FN that N gives, in any usual order", "N:Doe;John;;Dr.;\r\nFN:Dr. John Doe\r\n", "first=John | sur=Doe | + Name prefix: Dr."},
    {"firm card: FN equals ORG", "FN:Acme Inc\r\nORG:Acme Inc\r\nTEL:1\r\n", "company=Acme Inc | v:1:"},
    {"firm card: X-ABShowAs", "FN:Acme Sales\r\nORG:Acme;Sales\r\nX-ABShowAs:COMPANY\r\n", "company=Acme, Sales"},
    {"firm card: KIND:org", "VERSION:4.0\r\nKIND:org\r\nFN:Stadtwerke Nord\r\n", ""},
    // What is passed over.
    {"2.1 base64 running on over unindented lines", "PHOTO;BASE64:\r\nAAAA\r\nBBBB==\r\n\r\nTEL:1\r\n", "v:1:"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadOneCard, testing::ValuesIn(cardCases));

// What a file gives, in short: each card's surname and line, then each problem.
std::string outline(const exchange::ReadResult& r)
{
    std::string out;
    // Each card leaves a blank behind it, so an expected text without a problem ends in one:
    // "One@1 Two@5 ".
    for (const auto& c : r.contacts)
        out += c.texts[exchange::surname] + "@" + std::to_string(c.line) + " ";
    for (const auto& p : r.problems)
        out += "[" + std::to_string(p.line) + ": " + p.message + "]";
    return out;
}

TEST(VCardReader, ALineThatCannotBeReadIsPassedOverAndTheCardKept)
{
    const struct {
        const char* what;
        std::string file;
        std::string cards;   // summary() of each card, in the order they end, joined by " || "
    } cases[] = {
        {"a comment line", "BEGIN:VCARD\r\nN:Doe;John\r\n# exported by hand\r\nTEL:1\r\nEND:VCARD\r\n",
         "first=John | sur=Doe | v:1: | ! line 3 passed over: it is a comment"},
        {"lines without a colon or a name",
         "BEGIN:VCARD\nN:Doe;John\nthis line has no colon\n:no name\nTEL:1\nEND:VCARD\n",
         "first=John | sur=Doe | v:1: | ! line 3 passed over: it is not a vCard property (it has no ':')"
         " | ! line 4 passed over: it holds a vCard property without a name"},
        {"an address continued after a backslash",
         "BEGIN:VCARD\r\nN:Doe;John\r\nADR;HOME:;;Main Street 1\\\r\nBack House;Springfield;;12345;\r\nTEL:1\r\nEND:VCARD\r\n",
         "first=John | sur=Doe | address=Main Street 1\nBack House | city=Springfield | postal=12345 | v:1:"},
        {"an escaped backslash at the end ends the value",
         "BEGIN:VCARD\r\nNOTE:C:\\\\\r\nTEL:1\r\nEND:VCARD\r\n", "notes=C:\\ | v:1:"},
        {"a card inside a card: both kept whole",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Outer;Olga\r\nBEGIN:VCARD\r\nN:Inner;Ian\r\nTEL:2\r\nEND:VCARD\r\n"
         "TEL;CELL:1\r\nEND:VCARD\r\n",
         "first=Ian | sur=Inner | v:2: || first=Olga | sur=Outer | v:1:Cell"
         " | ! line 4 begins a card inside this one: it is read as a card of its own"},
        {"an AGENT's card, on a line of its own or begun on the AGENT's",
         "BEGIN:VCARD\r\nN:Doe;John\r\nAGENT:\r\nBEGIN:VCARD\r\nN:Smith;Ann\r\nTEL:9\r\nEND:VCARD\r\n"
         "AGENT:BEGIN:VCARD\r\nN:Roe;Rob\r\nEND:VCARD\r\nTEL:1\r\nEND:VCARD\r\n",
         "first=Ann | sur=Smith | v:9: || first=Rob | sur=Roe || first=John | sur=Doe | v:1:"
         " | ! line 4 begins a card inside this one: it is read as a card of its own"
         " | ! line 8 begins a card inside this one: it is read as a card of its own"},
        {"a 3.0 AGENT whose card is escaped inside its value",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;John\r\nAGENT:BEGIN:VCARD\\nVERSION:3.0\\nN:Thomas\\;Susan\\n"
         "FN:Susan Thomas\\nTEL:+1-919-555-1234\\nEMAIL\\;INTERNET:sthomas@host.com\\nNOTE:a\\, b\\nEND:VCARD\\n\r\n"
         "TEL:1\r\nEND:VCARD\r\n",
         "first=Susan | sur=Thomas | notes=a, b | v:+1-919-555-1234: | e:sthomas@host.com: || first=John | sur=Doe | v:1:"
         " | ! line 4 holds a card in its AGENT value: it is read as a card of its own"},
        {"a lone CR inside a value of a CRLF file",
         "BEGIN:VCARD\r\nN:Doe;John\r\nNOTE:one\rtwo\r\nTEL:1\r\nEND:VCARD\r\n", "first=John | sur=Doe | notes=one\ntwo | v:1:"},
        {"no END:VCARD at the end of the file", "BEGIN:VCARD\nN:Doe;John\nTEL:1\n",
         "first=John | sur=Doe | v:1: | ! no END:VCARD before the end of the file: the card is kept as read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = readVCards(c.file);
        // None of these defects costs a card, so none may be reported as a problem of the file.
        EXPECT_TRUE(r.problems.empty());
        // If no card is read this stays empty, which matches no row.
        std::string all;
        for (const auto& contact : r.contacts)
            all += (all.empty() ? "" : " || ") + summary(contact);
        EXPECT_EQ(all, c.cards);
    }
}

TEST(VCardReader, CardsAreFoundWhereverTheyBeginAndReadingGoesOn)
{
    std::string deep;
    for (int n = 0; n < 9; ++n)
        deep += "BEGIN:VCARD\nN:D" + std::to_string(n) + ";X\n";
    const struct {
        std::string file;
        std::string expected;
    } cases[] = {
        {"BEGIN:VCARD\r\nN:One;A\r\nEND:VCARD\r\n"
         "garbage outside a card\r\n"
         "BEGIN:VCARD\r\nN:Two;B\r\nEND:VCARD\r\n",
         "One@1 Two@5 "},
        // Without their END lines, later cards read as cards inside the first.
        {"BEGIN:VCARD\nN:One;A\nBEGIN:VCARD\nN:Two;B\nEND:VCARD\nBEGIN:VCARD\nN:Three;C\n", "Two@3 Three@6 One@1 "},
        {deep + "END:VCARD\n", "D6@13 D5@11 D4@9 D3@7 D2@5 D1@3 D0@1 [15: line 17 begins a card nested more than 8 deep]"},
        {"", "[1: the file holds no vCard (no BEGIN:VCARD line)]"},
        {"N:Doe;John\r\nTEL:1\r\n", "[1: the file holds no vCard (no BEGIN:VCARD line)]"},
    };
    // outline() leaves warnings out, so the missing END lines leave no mark here.
    for (const auto& c : cases)
        EXPECT_EQ(outline(readVCards(c.file)), c.expected);
}

TEST(VCardReader, ByteOrderMarksAndDoubledCarriageReturns)
{
    // UTF-16LE with its mark: the whole file is converted, whatever CHARSET says.
    std::string utf16 = "\xFF\xFE";
    // Writes each code unit low byte first. That is enough for characters below U+10000, such as
    // U+00FC as FC 00; a higher one would need a surrogate pair. The CHARSET parameter is a trap:
    // applied after the conversion, it would turn the two UTF-8 bytes of that letter into two
    // characters.
    for (const char32_t cp : std::u32string(U"BEGIN:VCARD\r\nN;CHARSET=ISO-8859-1:Müller;Jörg\r\nEND:VCARD\r\n")) {
        utf16 += static_cast<char>(cp & 0xFF);
        utf16 += static_cast<char>(cp >> 8);
    }
    // CR CR LF, as iPhone exports end their lines, is one line end, folds included.
    const std::string doubled = "BEGIN:VCARD\r\r\nN:Doe;Jo\r\r\n hn\r\r\nEND:VCARD\r\r\nBEGIN:VCARD\r\r\nN:Roe;Ann\r\r\nEND:VCARD\r\r\n";
    const struct {
        std::string file;
        std::string summaries;   // of every card, joined by " || "
        long lastLine;
    } cases[] = {
        {utf16, "first=Jörg | sur=Müller", 1},
        {"\xEF\xBB\xBF" "BEGIN:VCARD\nN:Müller;Jörg\nEND:VCARD\n", "first=Jörg | sur=Müller", 1},
        {doubled, "first=John | sur=Doe || first=Ann | sur=Roe", 5},
    };
    for (const auto& c : cases) {
        const auto r = readVCards(c.file);
        EXPECT_TRUE(r.problems.empty());
        // ASSERT, because back() below needs a contact.
        ASSERT_FALSE(r.contacts.empty());
        std::string all;
        for (const auto& contact : r.contacts)
            all += (all.empty() ? "" : " || ") + summary(contact);
        EXPECT_EQ(all, c.summaries);
        // The summaries alone would not show a line end counted twice; the last card's line does.
        EXPECT_EQ(r.contacts.back().line, c.lastLine);
    }
}

}  // namespace

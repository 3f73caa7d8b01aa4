/*
 * Holds the text conversions and searches to their exact edges: where UTF-8 may be cut, which byte
 * sequences are valid, and how marked, named or unmarked character sets become UTF-8. Hand-written
 * tables state the results, while the word-at-a-time code runs over generated texts against a
 * plain reference, since its mistakes depend on where a byte falls in a word. The tests share no
 * state. In the table loops a flag starts opposite to the expected value, so a call that leaves it
 * unset fails.
 */
#include "exchange/textcodec.h"
#include "exchange/textscan.h"
#include "store/engine/utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace exchange;

namespace {

using namespace std::string_literals;

TEST(TextCodec, CutsWholeCharactersOnly)
{
    const std::string text = "a\u00e9\u20ac\U0001D11E";   // 1, 2, 3 and 4 bytes
    // The limit counts characters, not bytes: max 3 keeps 1 + 2 + 3 = 6 bytes. A limit equal to
    // the text's four characters drops nothing, so cut is false.
    const struct {
        std::size_t max;
        std::string expected;
        bool cut;
    } cases[] = {
        {0, "", true},
        {1, "a", true},
        {2, "a\u00e9", true},
        {3, "a\u00e9\u20ac", true},
        {4, text, false},
        {9, text, false},
    };
    for (const auto& k : cases) {
        bool cut = !k.cut;
        EXPECT_EQ(cutToCharacters(text, k.max, cut), k.expected) << k.max;
        EXPECT_EQ(cut, k.cut) << k.max;
    }
    // A limit of 0 gives an empty result here as in the first row, but nothing was lost; the flag
    // alone tells the two apart.
    bool cut = true;
    EXPECT_EQ(cutToCharacters("", 0, cut), "");
    EXPECT_FALSE(cut);
    EXPECT_EQ(characterCount(text), 4u);
}

TEST(TextCodec, ChecksUtf8)
{
    // Several refused sequences fit the bit patterns but not the allowed values: C0 AF would
    // decode to 0x2F, a second spelling of '/', and F4 90 80 80 to 0x110000, one past the last
    // code point. The s suffix keeps the NUL row three bytes long.
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\u00e9\u20ac\U0001D11E\U0010FFFF", true},
        {"a\0b"s, true},                 // NUL is dealt with where a field is filled
        {"\xC3", false},                 // truncated
        {"\xE2\x82", false},             // truncated
        {"\xF0\x9D\x84", false},         // truncated
        {"\x80", false},                 // lone continuation
        {"\xC0\xAF", false},             // overlong '/'
        {"\xE0\x80\xAF", false},         // overlong
        {"\xF0\x80\x80\xAF", false},     // overlong
        {"\xED\xA0\x80", false},         // surrogate U+D800
        {"\xED\xBF\xBF", false},         // surrogate U+DFFF
        {"\xF4\x90\x80\x80", false},     // past U+10FFFF
        {"\xFF", false},
        {"ok\xC3(", false},              // lead byte followed by no continuation
    };
    for (const auto& k : cases)
        EXPECT_EQ(isValidUtf8(k.bytes), k.valid) << testing::PrintToString(k.bytes);
}

// The word-at-a-time check against the store's own, on every short sequence of the bytes
// where UTF-8's rules change, after ASCII runs that end at and around a word's end.
TEST(TextCodec, ChecksUtf8AsTheStoreDoes)
{
    // E0, ED, F0 and F4 narrow the byte after them: from A0, up to 9F, from 90 and up to 8F. Both
    // sides of those limits are here, as are the neighbours C1 and C2, F4 and F5 at the ends of
    // the lead bytes.
    const unsigned char edges[] = {0x01, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                   0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    for (const std::size_t run : {0u, 7u, 8u, 9u, 16u}) {
        const std::string ascii(run, 'a');
        for (const unsigned char a : edges)
            for (const unsigned char b : edges)
                for (const unsigned char c : edges)
                    for (const unsigned char d : {0x41, 0x80, 0xBF, 0xC0}) {
                        const std::string bytes = ascii + std::string{static_cast<char>(a), static_cast<char>(b),
                                                                      static_cast<char>(c), static_cast<char>(d)};
                        // Tries the run alone, then with one to four bytes behind it. The bytes
                        // past the piece stay in memory: for E1 80 cut before another 80, a check
                        // that read too far would call it whole.
                        for (std::size_t length = run; length <= bytes.size(); ++length) {
                            const std::string_view piece(bytes.data(), length);
                            std::size_t chars = 0;
                            ASSERT_EQ(isValidUtf8(piece), store_text::utf8Length(piece, chars))
                                << testing::PrintToString(std::string(piece));
                        }
                    }
    }
}

// The word-at-a-time searches against a plain one, with the stops at every place of texts
// around a word's length, among bytes one off each stop and bytes above 0x7F.
TEST(TextScan, FindsTheFirstStopWherever)
{
    const std::string_view stops = ",\r\n";
    // ',' is 0x2C, '\r' 0x0D and '\n' 0x0A, so the first six sit one below or above a stop. The
    // NUL is appended as a char because the literal would end at it.
    const std::string fillers = std::string("+-\x0C\x0E\x09\x0B\x80\xFF\x01") + '\0';
    const auto plain = [&](std::string_view text, std::size_t from) {
        for (std::size_t i = from; i < text.size(); ++i)
            if (stops.find(text[i]) != std::string_view::npos)
                return i;
        return std::string_view::npos;
    };
    for (std::size_t length = 0; length <= 25; ++length)
        for (const char filler : fillers)
            for (std::size_t first = 0; first <= length; ++first)
                for (const char stop : stops) {
                    std::string text(length, filler);
                    // first == length leaves the text without a stop, so npos is expected.
                    if (first < length)
                        text[first] = stop;
                    // A second stop close behind shows that the nearest one is reported: with
                    // stops at 0 and 3, a search from 1 has to give 3.
                    if (first + 3 < length)
                        text[first + 3] = '\n';
                    // length + 1 lies past the end, as 1 does for an empty text; both have to give
                    // npos.
                    for (const std::size_t from : {std::size_t{0}, std::size_t{1}, first, length + 1}) {
                        ASSERT_EQ(findAnyOf(text, stops, from), plain(text, from))
                            << testing::PrintToString(text) << " from " << from;
                        // The extra parentheses keep the preprocessor from splitting the
                        // template's commas into macro arguments.
                        ASSERT_EQ((findAny<',', '\r', '\n'>(text, from)), plain(text, from))
                            << testing::PrintToString(text) << " from " << from;
                        ASSERT_EQ(findAnyOf(text, from, ',', '\r', '\n'), plain(text, from))
                            << testing::PrintToString(text) << " from " << from;
                    }
                }
}

// Every byte, at every place of texts around a word's length, after printable ones.
TEST(TextCodec, TellsPrintableAsciiByEveryByte)
{
    for (std::size_t length = 1; length <= 17; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (int b = 0; b < 256; ++b) {
                std::string text(length, '~');
                text[at] = static_cast<char>(b);
                ASSERT_EQ(isPrintableAscii(text), b >= 0x20 && b < 0x7F) << b << " at " << at << " of " << length;
            }
    EXPECT_TRUE(isPrintableAscii(""));
}

TEST(TextCodec, ReadsWindows1252)
{
    EXPECT_EQ(windows1252ToUtf8("\x80"), "\u20ac");
    EXPECT_EQ(windows1252ToUtf8("\x9F"), "\u0178");
    EXPECT_EQ(windows1252ToUtf8("\xE9"), "\u00e9");
    EXPECT_EQ(windows1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008d\u008f\u0090\u009d");   // no character: C1
    EXPECT_EQ(windows1252ToUtf8("A\x93q\x94\xFF"), "A\u201cq\u201d\u00ff");
}

TEST(TextCodec, ConvertsNamedCharacterSets)
{
    // The 0x80 that windows-1252 reads as the euro sign stays U+0080 here, since the named set is
    // taken at its word. "b" is a literal of its own because it is a hex digit and would join the
    // escape before it.
    const struct {
        std::string bytes, charset, expected;
        bool replaced;
    } cases[] = {
        {"\xE9t\xE9 \x80", "ISO-8859-1", "\u00e9t\u00e9 \u0080", false},
        {"\x93\xFA\x96\x7B", "Shift_JIS", "\u65e5\u672c", false},
        {"a\x81", "Shift_JIS", "a\ufffd", true},                      // cut short by the end
        {"\xFF\xFF" "b", "Shift_JIS", "\ufffd\ufffd" "b", true},      // not a sequence of the set
        {"h\0\xE9\0"s, "UTF-16LE", "h\u00e9", false},
    };
    for (const auto& k : cases) {
        std::string out = "stale";
        bool replaced = !k.replaced;
        EXPECT_TRUE(charsetToUtf8(k.bytes, k.charset, out, replaced)) << k.charset;
        EXPECT_EQ(out, k.expected) << k.charset;
        EXPECT_EQ(replaced, k.replaced) << k.charset;
    }
    std::string out = "stale";
    bool replaced = true;
    // An unknown set returns false and still clears out; what replaced holds then is not checked.
    EXPECT_FALSE(charsetToUtf8("abc", "NO-SUCH-SET-9", out, replaced));
    EXPECT_EQ(out, "");
}

TEST(TextCodec, DecodesWholeFilesByMarkOrGuess)
{
    // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so the longer one has to
    // win. notUtf8 stays false for well-formed UTF-16 and UTF-32: it reports bytes that were
    // replaced or had to be guessed, not the encoding itself.
    const struct {
        std::string bytes, expected;
        bool notUtf8;
    } cases[] = {
        {"\xEF\xBB\xBFh\u00e9", "h\u00e9", false},
        {"h\u00e9", "h\u00e9", false},
        {"\xFF\xFEh\0\xE9\0"s, "h\u00e9", false},
        {"\xFE\xFF\0h\0\xE9"s, "h\u00e9", false},
        {"\xFF\xFE\0\0h\0\0\0"s, "h", false},     // UTF-32LE, not UTF-16LE with a NUL
        {"\xFF\xFEh\0\xE9"s, "h\ufffd", true},    // odd byte at the end
        {"h\xE9 \x80", "h\u00e9 \u20ac", true},   // no mark, not UTF-8: windows-1252
        {"", "", false},
    };
    for (const auto& k : cases) {
        bool notUtf8 = !k.notUtf8;
        EXPECT_EQ(fileTextToUtf8(k.bytes, notUtf8), k.expected) << testing::PrintToString(k.bytes);
        EXPECT_EQ(notUtf8, k.notUtf8) << testing::PrintToString(k.bytes);
    }
}

}  // namespace

/*
 * Brings bytes of known or unknown encoding to UTF-8 and measures the result. fileTextToUtf8 looks
 * for a byte-order mark and sends UTF-16 and UTF-32 text through iconv in charsetToUtf8; the rest
 * goes to guessedToUtf8, where isValidUtf8 decides between keeping the bytes and mapping them one
 * by one as windows-1252. Counting and cutting tell characters by their lead bytes alone, so they
 * need text that is already well-formed. No state outlives a call.
 */
#include "exchange/textcodec.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace exchange {

namespace {

// Six bits go into each continuation byte: 0x20AC splits into 0x2, 0x02 and 0x2C and becomes E2 82
// AC. cp must be a real character's value, as neither surrogates nor values past U+10FFFF are
// looked for.
void appendCodePoint(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// windows-1252 bytes 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<std::uint16_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// substr stops at the end of bytes, so a text shorter than the mark just compares unequal.
bool startsWith(std::string_view bytes, std::string_view mark)
{
    return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

bool isValidUtf8(std::string_view text)
{
    // Most text is ASCII, taken a word at a time; the rest is checked as the store checks
    // it, but inline, since every value read passes through here. A NUL is well-formed
    // here and dealt with where a value is made fit for a field.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    std::size_t i = 0;
    while (i < n) {
        // Ends at a word with a byte of 0x80 or more in it, or with fewer than eight bytes left;
        // the loop after it finds the exact byte. memcpy lets the word start at any address.
        for (std::uint64_t word; i + 8 <= n; i += 8) {
            std::memcpy(&word, p + i, 8);
            if (word & highBits)
                break;
        }
        while (i < n && p[i] < 0x80)
            ++i;
        if (i == n)
            return true;
        const unsigned lead = p[i];
        const auto follows = [&](std::size_t k) { return (p[i + k] & 0xC0) == 0x80; };
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
        // A stray continuation byte, or 0xF5 and up, reaches the last else.
        if (lead >= 0xC2 && lead <= 0xDF) {
            // The length has to be tested first, since follows reads p[i + k] without a bound of
            // its own.
            if (n - i < 2 || !follows(1))
                return false;
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (n - i < 3 || !follows(1) || !follows(2))
                return false;
            const unsigned second = p[i + 1];
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
                return false;   // overlong, or a surrogate
            i += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            if (n - i < 4 || !follows(1) || !follows(2) || !follows(3))
                return false;
            // F4 8F BF BF is U+10FFFF, the last value; F4 90 would begin at U+110000. F0 with a
            // second byte under 0x90 would spell a value below 0x10000, which three bytes hold.
            const unsigned second = p[i + 1];
            if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
                return false;   // overlong, or past U+10FFFF
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool isPrintableAscii(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        // Taking 0x20 from each byte sets the high bit of a smaller one: 0x1F becomes 0xFF, 0x20
        // becomes 0. A borrow can mark a higher byte falsely, but only when a lower one was truly
        // too small, so the answer for the word as a whole holds.
        const std::uint64_t below = (word - 0x20 * ones) & ~word & highs;   // a byte under 0x20
        // A DEL turns to zero here, and the last test below finds a zero byte.
        const std::uint64_t del = word ^ (0x7F * ones);
        if ((word & highs) != 0 || below != 0 || ((del - ones) & ~del & highs) != 0)
            return false;
    }
    for (; i < text.size(); ++i)
        if (const auto c = static_cast<unsigned char>(text[i]); c < 0x20 || c >= 0x7F)
            return false;
    return true;
}

std::size_t characterCount(std::string_view text)
{
    // Continuation bytes (10xxxxxx) are passed over: "Bü" is 42 C3 BC, three bytes and two
    // characters.
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

std::string cutToCharacters(std::string_view text, std::size_t maxCharacters, bool& cut)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Asked only at the start of a further character, so the cut falls before its lead
            // byte, and a text of exactly maxCharacters comes back whole with cut false.
            if (chars == maxCharacters) {
                cut = true;
                return std::string(text.substr(0, i));
            }
            ++chars;
        }
    }
    cut = false;
    return std::string(text);
}

std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Room for mostly ASCII text; an upper-half byte takes two or three bytes, and the string
    // grows if that is not enough.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            appendCodePoint(out, cp1252High[b - 0x80]);
        else
            appendCodePoint(out, b);
    }
    return out;
}

// Each failure resumes where iconv stopped, since iconv moves the pointers and counts past what it
// has converted. Replaced bytes still give true; only a failed iconv_open gives false.
bool charsetToUtf8(std::string_view bytes, const std::string& charset, std::string& out, bool& replaced)
{
    out.clear();
    replaced = false;
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;

    std::string buffer(bytes.size() * 4 + 16, '\0');
    // iconv takes a non-const pointer, though it only reads the input.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            // resize may move the buffer, so the write position is kept as an offset and the
            // pointer made anew.
            const std::size_t used = static_cast<std::size_t>(outPtr - buffer.data());
            buffer.resize(buffer.size() * 2);
            outPtr = buffer.data() + used;
            outLeft = buffer.size() - used;
            continue;
        }
        // EILSEQ, or EINVAL for a sequence cut short by the end: one byte becomes U+FFFD.
        replaced = true;
        const std::size_t used = static_cast<std::size_t>(outPtr - buffer.data());
        // The unused tail goes first, so that the mark's three bytes follow the converted text
        // directly; then room is added for the input still left.
        buffer.resize(used);
        buffer += "\xEF\xBF\xBD";
        buffer.resize(buffer.size() + inLeft * 4 + 16);
        outPtr = buffer.data() + used + 3;
        outLeft = buffer.size() - used - 3;
        // Only one byte is skipped, so that a valid character right after it is still read.
        ++in;
        --inLeft;
        // Puts the converter back to its initial shift state before it goes on after the bad byte.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);   // a stateful set's closing shift
    buffer.resize(static_cast<std::size_t>(outPtr - buffer.data()));
    iconv_close(cd);
    out = std::move(buffer);
    return true;
}

// The choice holds for the whole of bytes: one malformed sequence, and even the well-formed ones
// are read as windows-1252, each "ü" then becoming two characters.
std::string guessedToUtf8(std::string_view bytes, bool& notUtf8)
{
    notUtf8 = !isValidUtf8(bytes);
    return notUtf8 ? windows1252ToUtf8(bytes) : std::string(bytes);
}

bool hasUnicodeMark(std::string_view bytes)
{
    // UTF-32LE's mark begins like UTF-16LE's.
    return startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF") ||
           startsWith(bytes, std::string_view("\0\0\xFE\xFF", 4));
}

std::string fileTextToUtf8(std::string_view bytes, bool& notUtf8)
{
    notUtf8 = false;
    const auto byMark = [&](std::size_t markLength, const char* charset) {
        std::string out;
        bool replaced = false;
        charsetToUtf8(bytes.substr(markLength), charset, out, replaced);
        notUtf8 = replaced;
        return out;
    };
    // The four-byte marks come first: tried after UTF-16LE, a UTF-32LE file would match FF FE and
    // be read in the wrong unit size.
    if (startsWith(bytes, std::string_view("\xFF\xFE\0\0", 4)))
        return byMark(4, "UTF-32LE");
    if (startsWith(bytes, std::string_view("\0\0\xFE\xFF", 4)))
        return byMark(4, "UTF-32BE");
    if (startsWith(bytes, "\xFF\xFE"))
        return byMark(2, "UTF-16LE");
    if (startsWith(bytes, "\xFE\xFF"))
        return byMark(2, "UTF-16BE");
    // The mark is dropped but not relied on: what follows is still checked, and read as
    // windows-1252 if malformed.
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return guessedToUtf8(bytes, notUtf8);
}

}  // namespace exchange

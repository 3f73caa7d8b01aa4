#include "store/engine/utf8.h"

#include <cstdint>
#include <cstring>

namespace store_text {

std::size_t sequenceAt(std::string_view text, std::size_t at, unsigned& cp)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned c = p[at];
    std::size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (at + len > text.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((p[at + k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[at + k] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

bool utf8Length(std::string_view s, std::size_t& chars)
{
    // Most text is ASCII for long runs, which eight bytes at a time tell at a fraction of
    // the cost of a sequence each.
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    constexpr std::uint64_t lowBits = 0x0101010101010101ULL;
    const char* p = s.data();
    const std::size_t size = s.size();
    chars = 0;
    std::size_t i = 0;
    while (i < size) {
        for (; i + 8 <= size; i += 8, chars += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // A byte of 0x80 or more, or a NUL (exact once no high bit is set).
            if ((word & highBits) != 0 || ((word - lowBits) & ~word & highBits) != 0)
                break;
        }
        if (i == size)
            break;
        unsigned cp = 0;
        const std::size_t len = sequenceAt(s, i, cp);
        if (len == 0 || cp == 0)
            return false;
        i += len;
        ++chars;
    }
    return true;
}

}  // namespace store_text

// Finding the first of a few bytes in text. The standard find_first_of asks memchr about
// every byte of the text in turn, which made it the dearest part of reading large files;
// here eight bytes are looked at at once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace exchange {

namespace textscan_detail {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

constexpr std::uint64_t spread(char b) { return ones * static_cast<unsigned char>(b); }

// A high bit where a byte of word equals the spread byte; a borrow may mark bytes above
// a matching byte too, but never one below it, so the lowest mark is a true one.
constexpr std::uint64_t marks(std::uint64_t word, std::uint64_t spreadByte)
{
    const std::uint64_t x = word ^ spreadByte;
    return (x - ones) & ~x & highs;
}

// The first place from `from` on whose byte is a stop: wordMarks(word) marks the stops
// among eight bytes, isStop(byte) tells one byte of the tail.
template <typename WordMarks, typename IsStop>
std::size_t scan(std::string_view text, std::size_t from, const WordMarks& wordMarks, const IsStop& isStop)
{
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (const std::uint64_t hit = wordMarks(word); hit != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(hit) >> 3);
            break;   // the bytes are told one by one below
        }
    }
    for (; i < text.size(); ++i)
        if (isStop(text[i]))
            return i;
    return std::string_view::npos;
}

}  // namespace textscan_detail

inline std::size_t findAnyOf(std::string_view text, std::string_view bytes, std::size_t from = 0)
{
    using namespace textscan_detail;
    return scan(
        text, from,
        [&](std::uint64_t word) {
            std::uint64_t hit = 0;
            for (const char b : bytes)
                hit |= marks(word, spread(b));
            return hit;
        },
        [&](char c) { return bytes.find(c) != std::string_view::npos; });
}

// The same for three stops known only when reading (a CSV file's delimiter among them);
// a stop right at from, as an empty field has, is found without a word's test.
inline std::size_t findAnyOf(std::string_view text, std::size_t from, char a, char b, char c)
{
    using namespace textscan_detail;
    if (from < text.size() && (text[from] == a || text[from] == b || text[from] == c))
        return from;
    const std::uint64_t wa = spread(a), wb = spread(b), wc = spread(c);
    return scan(
        text, from, [&](std::uint64_t word) { return marks(word, wa) | marks(word, wb) | marks(word, wc); },
        [&](char ch) { return ch == a || ch == b || ch == c; });
}

// The same for stops known when compiling, for the searches made on every line.
template <char... stops>
std::size_t findAny(std::string_view text, std::size_t from = 0)
{
    using namespace textscan_detail;
    return scan(
        text, from, [](std::uint64_t word) { return (marks(word, spread(stops)) | ...); },
        [](char c) { return ((c == stops) || ...); });
}

}  // namespace exchange

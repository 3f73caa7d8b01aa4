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

inline std::size_t findAnyOf(std::string_view text, std::string_view bytes, std::size_t from = 0)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        std::uint64_t hit = 0;
        for (const char b : bytes) {
            const std::uint64_t x = word ^ (ones * static_cast<unsigned char>(b));
            // A high bit where a byte of x is zero; a borrow may mark bytes above a zero
            // byte too, but never one below it, so the lowest mark is a true one.
            hit |= (x - ones) & ~x & highs;
        }
        if (hit != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(hit) >> 3);
            break;
        }
    }
    for (; i < text.size(); ++i)
        for (const char b : bytes)
            if (text[i] == b)
                return i;
    return std::string_view::npos;
}

// The same for three stops known only when reading (a CSV file's delimiter among them);
// a stop right at from, as an empty field has, is found without a word's test.
inline std::size_t findAnyOf(std::string_view text, std::size_t from, char a, char b, char c)
{
    if (from < text.size() && (text[from] == a || text[from] == b || text[from] == c))
        return from;
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const std::uint64_t wa = ones * static_cast<unsigned char>(a), wb = ones * static_cast<unsigned char>(b),
                        wc = ones * static_cast<unsigned char>(c);
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t xa = word ^ wa, xb = word ^ wb, xc = word ^ wc;
        const std::uint64_t hit = (((xa - ones) & ~xa) | ((xb - ones) & ~xb) | ((xc - ones) & ~xc)) & highs;
        if (hit != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(hit) >> 3);
            break;
        }
    }
    for (; i < text.size(); ++i)
        if (text[i] == a || text[i] == b || text[i] == c)
            return i;
    return std::string_view::npos;
}

// The same for stops known when compiling, for the searches made on every line.
template <char... stops>
std::size_t findAny(std::string_view text, std::size_t from = 0)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const auto marks = [&](char b) {
            const std::uint64_t x = word ^ (ones * static_cast<unsigned char>(b));
            return (x - ones) & ~x & highs;
        };
        if (const std::uint64_t hit = (marks(stops) | ...); hit != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(hit) >> 3);
            break;
        }
    }
    for (; i < text.size(); ++i)
        if (((text[i] == stops) || ...))
            return i;
    return std::string_view::npos;
}

}  // namespace exchange

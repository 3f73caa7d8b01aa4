// Finding the first of a few bytes in text. The standard find_first_of asks memchr about
// every byte of the text in turn, which made it the dearest part of reading large files.
#pragma once

#include <cstddef>
#include <string_view>

namespace exchange {

inline std::size_t findAnyOf(std::string_view text, std::string_view bytes, std::size_t from = 0)
{
    for (std::size_t i = from; i < text.size(); ++i)
        for (const char b : bytes)
            if (text[i] == b)
                return i;
    return std::string_view::npos;
}

}  // namespace exchange

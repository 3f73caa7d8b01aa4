// Lower-casing that touches A-Z only: every other byte (digits, blanks, every byte of a
// UTF-8 sequence) stays as it is, whatever the locale. Matching and the file readers
// compare words this way.
#pragma once

#include <string>
#include <string_view>

namespace store_text {

constexpr char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

}  // namespace store_text

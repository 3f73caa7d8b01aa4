// Folding of vCard content lines: no physical line longer than 75 octets.
#pragma once

#include <cstddef>
#include <string>

namespace exchange {

inline constexpr std::size_t maxFoldedLineOctets = 75;

// Ends the content line that begins at lineStart in out and runs to its end: folds it
// (CRLF and one space) where it is longer than maxFoldedLineOctets, never inside a UTF-8
// sequence, and appends the closing CRLF.
void endFoldedLine(std::string& out, std::size_t lineStart);

}  // namespace exchange

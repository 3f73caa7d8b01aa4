// What one line, one card and one header row of another program's file may take, so
// that a broken or hostile file is refused with a message instead of being read without
// end. Each bound lies far beyond anything an address book writes.
#pragma once

#include <cstddef>
#include <string>

namespace exchange::limits {

// A vCard line after unfolding (a photo of several megabytes fits), a CSV record.
constexpr std::size_t lineBytes = std::size_t{16} << 20;
// The lines of one vCard card.
constexpr std::size_t cardBytes = std::size_t{64} << 20;
// Telephone numbers and e-mail addresses kept of one card; the tables take 32,767.
constexpr std::size_t cardEntries = 100000;
// Fields of a CSV record, columns of its header row. Ringlore's own CSV of a card with
// the most entries a card can have holds 131,079.
constexpr std::size_t csvFields = std::size_t{1} << 18;

inline std::string mebibytes(std::size_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace exchange::limits

// A reading of one part of a file, begun where a quick look guessed that a card (or a
// record) begins: the number of its first line, and where it may end. The reading of
// the part before confirms the guess by ending exactly there.
#pragma once

#include <cstdint>
#include <limits>

namespace exchange {

class TextPart {
public:
    virtual ~TextPart() = default;

    long firstLine = 1;
    // The part begins the file: what is said of the file as a whole is said by it.
    bool beginsFile = true;
    // An offset from the part's start; until it, the reading does not ask where to end.
    std::uint64_t until = std::numeric_limits<std::uint64_t>::max();

    // Asked between cards (records), outside every card, at each place at or past until:
    // whether the reading ends there, at the card that begins at offset on line. It may
    // move until on.
    virtual bool endsAt(std::uint64_t offset, long line) = 0;
};

}  // namespace exchange

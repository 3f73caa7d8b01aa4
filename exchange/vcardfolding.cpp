#include "exchange/vcardfolding.h"

namespace exchange {

namespace {

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where a piece of at most room octets starting at from must end: before a UTF-8
// continuation byte, unless the bytes are not UTF-8 at all (then at room).
std::size_t pieceEnd(const std::string& line, std::size_t from, std::size_t room)
{
    std::size_t end = from + room;
    if (end >= line.size())
        return line.size();
    std::size_t cut = end;
    while (cut > from && end - cut < 4 && isContinuationByte(line[cut]))
        --cut;
    return cut > from && end - cut < 4 ? cut : end;
}

}  // namespace

void endFoldedLine(std::string& out, std::size_t lineStart)
{
    if (out.size() - lineStart <= maxFoldedLineOctets) {
        out += "\r\n";
        return;
    }
    // A buffer kept from line to line: long lines are common in an export of many cards.
    thread_local std::string line;
    line.assign(out, lineStart);
    out.resize(lineStart);
    std::size_t at = pieceEnd(line, 0, maxFoldedLineOctets);
    out.append(line, 0, at);
    while (at < line.size()) {
        const std::size_t end = pieceEnd(line, at, maxFoldedLineOctets - 1);
        out += "\r\n ";
        out.append(line, at, end - at);
        at = end;
    }
    out += "\r\n";
}

}  // namespace exchange

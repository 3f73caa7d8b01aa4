#include "transfer/filescan.h"

#include "exchange/textcodec.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

namespace {

constexpr std::size_t pieceBytes = std::size_t{1} << 20;
// Enough of the beginning to tell a vCard file from a CSV one.
constexpr std::size_t headBytes = 4096;

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// A vCard file begins (after a byte-order mark and blank lines) with BEGIN:VCARD; a
// UTF-16 one shows it as every other byte. Anything else is read as CSV.
bool isVCard(std::string_view bytes)
{
    if (exchange::hasUnicodeMark(bytes)) {
        std::string narrow;
        for (const char c : bytes.substr(2, 64))
            if (c != '\0')
                narrow += c;
        return isVCard(narrow);
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && startsWithNoCase(bytes.substr(start), "BEGIN:VCARD");
}

// What the beginning of a file tells; head holds its first bytes, whole when shorter.
void scanHead(std::string_view head, FileScan& scan)
{
    scan.unicodeMark = exchange::hasUnicodeMark(head);
    scan.vcard = isVCard(head);
    scan.textStart = !scan.unicodeMark && head.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

// Where in bytes, from from on, a line begins that may begin a part: BEGIN:VCARD in a vCard
// file, any line in a CSV file; npos when none does before the end of bytes.
std::size_t partStartIn(std::string_view bytes, std::size_t from, bool vcard)
{
    if (!vcard) {
        const std::size_t lf = bytes.find('\n', from);
        return lf == std::string_view::npos || lf + 1 == bytes.size() ? std::string_view::npos : lf + 1;
    }
    constexpr std::string_view mark = "\nBEGIN:VCARD";
    for (std::size_t at = bytes.find(mark, from); at != std::string_view::npos; at = bytes.find(mark, at + 1)) {
        const std::size_t after = at + mark.size();
        if (after < bytes.size() && (bytes[after] == '\r' || bytes[after] == '\n'))
            return at + 1;
    }
    return std::string_view::npos;
}

}  // namespace

InputFile::Outcome scanFile(InputFile& input, FileScan& scan, std::string& error)
{
    scan = FileScan{};
    const std::unique_ptr<char[]> piece(new char[pieceBytes]);
    std::string head;
    exchange::FactsProbe probe;
    std::int64_t lineFeeds = 0;
    long long offset = 0;
    long long nextPart = FileScan::partBytes;   // where the next part's start is looked for
    bool headSeen = false;
    // The beginning is looked at first: it says where the text starts.
    const auto seeHead = [&] {
        scanHead(head, scan);
        headSeen = true;
        probe.feed(std::string_view(head).substr(std::min(head.size(), static_cast<std::size_t>(scan.textStart))));
    };
    for (;;) {
        const std::size_t n = input.readAt(offset, piece.get(), pieceBytes);
        if (n == 0)
            break;
        const long long pieceStart = offset;
        offset += static_cast<long long>(n);
        const std::string_view all(piece.get(), n);
        std::string_view bytes = all;
        if (!headSeen) {
            const std::size_t taken = std::min(bytes.size(), headBytes - head.size());
            head.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            if (head.size() == headBytes)
                seeHead();
        }
        if (headSeen)
            probe.feed(bytes);
        // The line feeds are counted up to each part's start, then past the last one.
        std::size_t counted = 0;
        const auto countTo = [&](std::size_t to) {
            lineFeeds += std::count(all.begin() + static_cast<std::ptrdiff_t>(counted),
                                    all.begin() + static_cast<std::ptrdiff_t>(to), '\n');
            counted = to;
        };
        while (headSeen && nextPart < offset) {
            const std::size_t from = nextPart > pieceStart ? static_cast<std::size_t>(nextPart - pieceStart) : 0;
            const std::size_t at = partStartIn(all, from, scan.vcard);
            if (at == std::string_view::npos)
                break;   // looked for again from the next piece's start
            countTo(at);
            const long long start = pieceStart + static_cast<long long>(at);
            scan.partStarts.push_back({start, static_cast<long>(lineFeeds + 1)});
            nextPart = (start / FileScan::partBytes + 1) * FileScan::partBytes;
        }
        countTo(n);
    }
    if (const InputFile::Outcome failed = input.failure(error); failed != InputFile::Outcome::read)
        return failed;
    if (!headSeen)
        seeHead();
    scan.lines = std::max<std::int64_t>(1, lineFeeds);
    scan.utf8 = probe.isUtf8();
    scan.facts = probe.facts();
    return InputFile::Outcome::read;
}

void scanBytes(std::string_view bytes, FileScan& scan)
{
    scan = FileScan{};
    scanHead(bytes.substr(0, headBytes), scan);
    scan.lines = std::max<std::int64_t>(1, std::count(bytes.begin(), bytes.end(), '\n'));
}

std::size_t FilePieces::read(char* to, std::size_t most)
{
    if (stop_.load(std::memory_order_relaxed))
        return 0;
    // A card's or a record's worth at a time, most often, once past the aimed end.
    constexpr std::size_t shortPiece = 16 << 10;
    const long long ahead = std::max(aimedEnd_ - offset_, 0LL);
    if (ahead < static_cast<long long>(most))
        most = std::min(most, static_cast<std::size_t>(ahead) + shortPiece);
    const std::size_t n = input_.readAt(offset_, to, most);
    offset_ += static_cast<long long>(n);
    return n;
}

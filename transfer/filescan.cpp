#include "transfer/filescan.h"

#include "exchange/textcodec.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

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

// Part starts looked for in bytes, which begin at pieceStart in the file, at each multiple
// of partBytes from nextPart on; lineFeeds counts those before each, and then all of them.
void findPartStarts(std::string_view bytes, long long pieceStart, long long& nextPart, long long partBytes,
                    bool vcard, std::int64_t& lineFeeds, std::vector<PartStart>& starts)
{
    std::size_t counted = 0;
    const auto countTo = [&](std::size_t to) {
        lineFeeds += std::count(bytes.begin() + static_cast<std::ptrdiff_t>(counted),
                                bytes.begin() + static_cast<std::ptrdiff_t>(to), '\n');
        counted = to;
    };
    while (nextPart < pieceStart + static_cast<long long>(bytes.size())) {
        const std::size_t from = nextPart > pieceStart ? static_cast<std::size_t>(nextPart - pieceStart) : 0;
        const std::size_t at = partStartIn(bytes, from, vcard);
        if (at == std::string_view::npos)
            break;   // looked for again from the next piece's start
        countTo(at);
        const long long start = pieceStart + static_cast<long long>(at);
        starts.push_back({start, static_cast<long>(lineFeeds + 1)});
        nextPart = (start / partBytes + 1) * partBytes;
    }
    countTo(bytes.size());
}

bool continuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-8 checked a piece at a time; a sequence cut by a piece's end is checked with the next.
class Utf8Check {
public:
    void feed(std::string_view piece)
    {
        if (!valid_)
            return;
        std::size_t from = 0;
        if (!carry_.empty()) {
            while (carry_.size() < need_ && from < piece.size())
                carry_ += piece[from++];
            if (carry_.size() < need_)
                return;
            valid_ = exchange::isValidUtf8(carry_);
            carry_.clear();
            if (!valid_)
                return;
        }
        std::size_t cut = piece.size();
        for (std::size_t back = 1; back <= 3 && back <= piece.size() - from; ++back) {
            const char c = piece[piece.size() - back];
            if (continuationByte(c))
                continue;
            const auto lead = static_cast<unsigned char>(c);
            need_ = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need_ > back)
                cut = piece.size() - back;
            break;
        }
        valid_ = exchange::isValidUtf8(piece.substr(from, cut - from));
        carry_.assign(piece.substr(cut));
    }
    bool valid() const { return valid_ && carry_.empty(); }

private:
    bool valid_ = true;
    std::string carry_;
    std::size_t need_ = 0;
};

// What one thread finds in bytes [from, to) of a file of several mebibytes.
struct RangeScan {
    long long from = 0, to = 0;
    std::int64_t lineFeeds = 0;
    bool utf8 = true;
    std::vector<PartStart> starts;   // lines counted from the range's start
    std::exception_ptr thrown;
};

// Where the check of UTF-8 begins in a range that starts at from: past the continuation
// bytes of a sequence begun before it, at most three.
long long checkFrom(InputFile& input, long long from)
{
    char bytes[3];
    const std::size_t n = input.readAt(from, bytes, sizeof bytes);
    std::size_t k = 0;
    while (k < n && continuationByte(bytes[k]))
        ++k;
    return from + static_cast<long long>(k);
}

void scanRange(InputFile& input, const FileScan& scan, RangeScan& range)
{
    const std::unique_ptr<char[]> piece(new char[pieceBytes]);
    Utf8Check utf8;
    long long nextPart = range.from == 0 ? scan.sizes.part : range.from;
    long long checked = range.from == 0 ? scan.textStart : checkFrom(input, range.from);
    const long long checkTo = range.to == input.size() ? range.to : checkFrom(input, range.to);
    for (long long offset = range.from; offset < range.to;) {
        const std::size_t n = input.readAt(offset, piece.get(), static_cast<std::size_t>(std::min<long long>(
                                                                   static_cast<long long>(pieceBytes), range.to - offset)));
        if (n == 0)
            return;
        const std::string_view bytes(piece.get(), n);
        findPartStarts(bytes, offset, nextPart, scan.sizes.part, scan.vcard, range.lineFeeds, range.starts);
        offset += static_cast<long long>(n);
        if (checked < offset) {
            utf8.feed(bytes.substr(static_cast<std::size_t>(checked - (offset - static_cast<long long>(n)))));
            checked = offset;
        }
    }
    if (checkTo > range.to) {
        char after[3];
        const std::size_t n = input.readAt(range.to, after, static_cast<std::size_t>(checkTo - range.to));
        utf8.feed(std::string_view(after, n));
    }
    range.utf8 = utf8.valid();
}

// scanFile for a large file, its ranges read on several threads; false when that does not
// do: the file is not UTF-8 throughout (its encoding is then detected in one pass), or it
// has a UTF-16 or UTF-32 mark.
bool scanInRanges(InputFile& input, FileScan& scan)
{
    const long long size = input.size();
    std::string head(headBytes, '\0');
    head.resize(input.readAt(0, head.data(), headBytes));
    scanHead(head, scan);
    if (scan.unicodeMark)
        return false;
    const long long pieces = (size + static_cast<long long>(pieceBytes) - 1) / static_cast<long long>(pieceBytes);
    const long long count = std::min<long long>(std::clamp(std::thread::hardware_concurrency(), 1U, 4U), pieces);
    const long long perRange = (pieces + count - 1) / count * static_cast<long long>(pieceBytes);
    std::vector<RangeScan> ranges;
    for (long long from = 0; from < size; from += perRange) {
        ranges.emplace_back().from = from;
        ranges.back().to = std::min(size, from + perRange);
    }
    {
        std::vector<std::jthread> threads;
        const auto run = [&](RangeScan& range) {
            try {
                scanRange(input, scan, range);
            } catch (...) {
                range.thrown = std::current_exception();
            }
        };
        for (std::size_t i = 1; i < ranges.size(); ++i)
            threads.emplace_back(run, std::ref(ranges[i]));
        run(ranges[0]);
    }
    std::int64_t lineFeeds = 0;
    scan.utf8 = true;
    for (const RangeScan& range : ranges) {
        if (range.thrown)
            std::rethrow_exception(range.thrown);
        scan.utf8 = scan.utf8 && range.utf8;
        for (const PartStart& start : range.starts)
            scan.partStarts.push_back({start.offset, static_cast<long>(start.line + lineFeeds)});
        lineFeeds += range.lineFeeds;
    }
    scan.lines = std::max<std::int64_t>(1, lineFeeds);
    scan.facts.hasLf = lineFeeds > 0;
    scan.facts.encoding = exchange::chooseEncoding({}, "");
    return scan.utf8;
}

}  // namespace

InputFile::Outcome scanFile(InputFile& input, FileScan& scan, std::string& error, const PartSizes& sizes)
{
    scan = FileScan{};
    scan.sizes = sizes;
    if (input.size() >= sizes.parted) {
        const bool done = scanInRanges(input, scan);
        if (const InputFile::Outcome failed = input.failure(error); failed != InputFile::Outcome::read)
            return failed;
        if (done)
            return InputFile::Outcome::read;
        scan = FileScan{};
        scan.sizes = sizes;
    }
    scan = FileScan{};
    const std::unique_ptr<char[]> piece(new char[pieceBytes]);
    std::string head;
    exchange::FactsProbe probe;
    std::int64_t lineFeeds = 0;
    long long offset = 0;
    long long nextPart = sizes.part;   // where the next part's start is looked for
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
        if (headSeen)
            findPartStarts(all, pieceStart, nextPart, sizes.part, scan.vcard, lineFeeds, scan.partStarts);
        else
            lineFeeds += std::count(all.begin(), all.end(), '\n');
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

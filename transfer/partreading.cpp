#include "transfer/partreading.h"

#include "exchange/csvreader.h"
#include "exchange/encodingchoice.h"
#include "exchange/vcardreader.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The cards of a file read on one thread: from its pieces when the readers can take it
// so, else from the whole of it (standard input; UTF-16 and UTF-32; CSV in another
// encoding than UTF-8, which is converted whole).
void readFile(InputFile& input, const FileScan& scan, const std::atomic<bool>& stop, exchange::ReadSink& sink,
              const exchange::ReadOptions& options)
{
    if (input.whole()) {
        if (scan.vcard)
            exchange::readVCards(input.bytes(), sink, options);
        else
            exchange::readCsv(input.bytes(), sink, options);
        return;
    }
    FilePieces pieces(input, scan.textStart, stop);
    if (scan.vcard)
        exchange::readVCards(pieces, scan.facts, sink, options);
    else
        exchange::readCsv(pieces, scan.facts, sink, options);
}

}  // namespace

bool streams(const FileScan& scan, const exchange::ReadOptions& options)
{
    if (scan.unicodeMark)
        return false;
    if (scan.vcard)
        return true;
    const std::string& given = options.encoding;
    return scan.utf8 && (given.empty() || exchange::chooseEncoding({}, given).iconvName.empty());
}

bool readsInParts(const InputFile& input, const FileScan& scan, const exchange::ReadOptions& options)
{
    // A vCard file not in UTF-8 reads a value by the values before it (the first that is
    // not UTF-8 decides the file's encoding), so only one reading from the start will do.
    return !input.whole() && streams(scan, options) && scan.utf8 && input.size() >= scan.sizes.parted
           && !scan.partStarts.empty();
}

std::unique_ptr<CardFeed> feedCards(InputFile& input, const FileScan& scan, const exchange::ReadOptions& options,
                                    unsigned threads)
{
    if (!readsInParts(input, scan, options))
        threads = 1;
    else if (threads == 0)
        threads = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
    std::shared_ptr<const exchange::CsvHead> head;
    if (threads > 1 && !scan.vcard) {
        // Every part after the first reads its records by the file's header row.
        const std::atomic<bool> never{false};
        FilePieces pieces(input, scan.textStart, never, scan.textStart);
        head = exchange::readCsvHead(pieces, scan.facts, options);
        if (head == nullptr)
            threads = 1;
    }
    if (threads <= 1)
        return std::make_unique<CardFeed>([&input, scan, options](exchange::ReadSink& sink, const std::atomic<bool>& stop) {
            readFile(input, scan, stop, sink, options);
        });
    std::vector<FeedPart> parts{{scan.textStart, 1}};
    for (const PartStart& s : scan.partStarts)
        parts.push_back({s.offset, s.line});
    return std::make_unique<CardFeed>(
        parts, threads,
        [&input, scan, options, parts, head](std::size_t index, exchange::TextPart& part, exchange::ReadSink& sink,
                                               const std::atomic<bool>& stop) {
            const long long aimedEnd = index + 1 < parts.size() ? parts[index + 1].offset : input.size();
            FilePieces pieces(input, parts[index].offset, stop, aimedEnd);
            if (scan.vcard)
                exchange::readVCards(pieces, scan.facts, sink, options, part);
            else if (index == 0)
                exchange::readCsv(pieces, scan.facts, sink, options, part);
            else
                exchange::readCsv(pieces, scan.facts, *head, sink, part);
        });
}

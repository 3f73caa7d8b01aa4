// Reading alone: N sample cards (100,000 or the number given) exported to vCard 4.0 and
// CSV, then read and mapped as the import reads them (a first pass for the file's facts,
// then the cards from pieces), with nothing written. Best of three. The floor is the
// same file read in the same pieces with its line feeds counted: what any reader of it
// must do at least.
#include "bench/exchangesetup.h"
#include "exchange/cardmapping.h"
#include "exchange/csvreader.h"
#include "exchange/vcardreader.h"
#include "transfer/filescan.h"
#include "transfer/inputfile.h"
#include "transfer/partreading.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace benchsetup;

// One mebibyte, the upper bound of a single read. All passes through FileSource share it, so a
// ratio to the floor compares the work done on the bytes and not the size of the reads.
constexpr std::size_t pieceBytes = std::size_t{1} << 20;

// Hands a file out front to back in pieces. It owns the descriptor and keeps its own offset, so
// each pass makes a new one to start at byte 0. A file that cannot be opened ends the program.
class FileSource : public exchange::TextSource {
public:
    explicit FileSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ < 0)
            die("cannot open " + path);
    }
    ~FileSource() override { ::close(fd_); }
    std::size_t read(char* to, std::size_t most) override
    {
        // A reader may ask for more than a piece and still gets at most pieceBytes; callers must
        // go by the count returned, which can be shorter.
        const ssize_t n = ::pread(fd_, to, std::min(most, pieceBytes), offset_);
        // Zero is what ends the loops in floorPass and factsPass.
        if (n <= 0)
            return 0;
        offset_ += n;
        return static_cast<std::size_t>(n);
    }

private:
    int fd_;
    off_t offset_ = 0;
};

// Counts what the reader finds; maps each card when asked to.
class CountingSink : public exchange::ReadSink {
public:
    explicit CountingSink(bool map) : map_(map) {}
    void warning(std::string) override {}
    // Only counted here; readPass ends the program afterwards if there was even one, so no time is
    // printed for a reading that met problems.
    void problem(exchange::ReadProblem) override { ++problems; }
    void contact(exchange::Contact contact) override
    {
        ++cards;
        // The contact is moved into the mapping, so the timing holds no extra copy of it.
        if (map_)
            entries += static_cast<long>(exchange::mapContact(std::move(contact)).entries.size());
        else
            entries += static_cast<long>(contact.entries.size());
    }
    long cards = 0, entries = 0, problems = 0;

private:
    bool map_;
};

// Opening the file and allocating the buffer fall inside the timing, as they do in factsPass. The
// array is left uninitialised, which spares the floor a needless clearing of 1 MiB.
long floorPass(const std::string& path)
{
    FileSource source(path);
    const std::unique_ptr<char[]> piece(new char[pieceBytes]);
    long lineFeeds = 0;
    for (std::size_t n; (n = source.read(piece.get(), pieceBytes)) > 0;)
        lineFeeds += std::count(piece.get(), piece.get() + n, '\n');
    return lineFeeds;
}

// One probe is fed every piece in file order. The buffer is reused, so each view holds good only
// until the next read.
exchange::StreamFacts factsPass(const std::string& path)
{
    FileSource source(path);
    const std::unique_ptr<char[]> piece(new char[pieceBytes]);
    exchange::FactsProbe probe;
    for (std::size_t n; (n = source.read(piece.get(), pieceBytes)) > 0;)
        probe.feed(std::string_view(piece.get(), n));
    return probe.facts();
}

// The facts must come from factsPass over the same file. Returns the number of cards, which the
// caller checks against the number exported.
long readPass(const std::string& path, bool vcard, bool map, const exchange::StreamFacts& facts)
{
    FileSource source(path);
    CountingSink sink(map);
    if (vcard)
        exchange::readVCards(source, facts, sink);
    else
        exchange::readCsv(source, facts, sink);
    if (sink.problems > 0)
        die(path + ": problems while reading");
    return sink.cards;
}

// The import's own reading: the first pass over the file (scanFile), then its cards
// read and mapped through the feed on up to threads threads.
struct FeedTimes {
    double scan = 0, feed = 0;
};
FeedTimes feedPass(const std::string& path, unsigned threads, long count)
{
    FeedTimes t;
    auto start = Clock::now();
    InputFile input;
    std::string error;
    FileScan scan;
    if (input.start(path, error) != InputFile::Outcome::read || scanFile(input, scan, error) != InputFile::Outcome::read)
        die(error);
    t.scan = secondsSince(start);
    start = Clock::now();
    long cards = 0;
    {
        // The feed lives in a block of its own: it is destroyed before the clock is read, so its
        // teardown counts in the feed time, and before the input and scan it was made from.
        const std::unique_ptr<CardFeed> feed = feedCards(input, scan, {}, threads);
        // Items of other kinds add 0 to the count.
        for (FeedItem item; feed->next(item);)
            cards += item.kind == FeedItem::Kind::card;
    }
    t.feed = secondsSince(start);
    if (cards != count)
        die(path + ": the feed gave " + std::to_string(cards) + " of " + std::to_string(count) + " cards");
    return t;
}

// Takes the shortest of three runs, since other load on the machine can only lengthen one. The
// start value of 1e9 seconds gives way to the first run.
template <typename F>
double best(F&& f)
{
    double b = 1e9;
    for (int r = 0; r < 3; ++r) {
        const auto t = Clock::now();
        f();
        b = std::min(b, secondsSince(t));
    }
    return b;
}

void measure(const char* what, const std::string& path, bool vcard, long count)
{
    const double floor = best([&] {
        // Checking the count also puts it to use, so the counting cannot be optimised away.
        if (floorPass(path) <= 0)
            die(path + " holds no line");
    });
    exchange::StreamFacts facts;
    // Each run overwrites the facts with those of the same file; they must be set before the card
    // readings below, which capture them by reference.
    const double probe = best([&] { facts = factsPass(path); });
    const auto read = [&](bool map) {
        return best([&] {
            // A wrong number of cards ends the program, so a fast but incomplete reading never
            // shows up as a good time.
            if (const long got = readPass(path, vcard, map, facts); got != count)
                die(std::string(what) + ": read " + std::to_string(got) + " of " + std::to_string(count) + " cards");
        });
    };
    const double parse = read(false);
    const double mapped = read(true);
    std::printf("  %-6s %-30s %8.3f s  floor %7.3f s  %6.1fx\n", what, "first pass (facts)", probe, floor,
                probe / floor);
    std::printf("  %-6s %-30s %8.3f s  floor %7.3f s  %6.1fx\n", what, "read cards", parse, floor, parse / floor);
    std::printf("  %-6s %-30s %8.3f s  floor %7.3f s  %6.1fx\n", what, "read and map cards", mapped, floor,
                mapped / floor);
    // Adds two bests that may come from different runs. With 0.01 s for the facts, 0.20 s mapped
    // and a floor of 0.02 s, the row shows 0.21 s and 10.5x.
    std::printf("  %-6s %-30s %8.3f s  floor %7.3f s  %6.1fx\n", what, "both passes, mapped", probe + mapped,
                floor, (probe + mapped) / floor);
    for (const unsigned threads : {1U, 4U}) {
        FeedTimes b{1e9, 1e9};
        // best() keeps one time, and here there are two, so the minimum of each is kept
        // separately: runs of 0.02 + 0.30 s and 0.03 + 0.25 s give 0.02 and 0.25.
        for (int r = 0; r < 3; ++r) {
            const FeedTimes t = feedPass(path, threads, count);
            b.scan = std::min(b.scan, t.scan);
            b.feed = std::min(b.feed, t.feed);
        }
        const std::string row = "import's feed, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
        // The main figure and its ratio leave out the first pass, which stands in brackets with
        // its own ratio to the same floor.
        std::printf("  %-6s %-30s %8.3f s  floor %7.3f s  %6.1fx   (first pass %.3f s, %.1fx)\n", what, row.c_str(),
                    b.feed, floor, b.feed / floor, b.scan, b.scan / floor);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    // The process number keeps runs going on at the same time out of each other's files.
    const fs::path root = fs::temp_directory_path() / ("ringlore-parse-cards-" + std::to_string(getpid()));
    // Filling the tables also creates the root directory, which the exports below need.
    const std::string source = filledTables(root / "source", count);
    const std::string vcf = (root / "cards.vcf").string();
    const std::string csv = (root / "cards.csv").string();
    exportTo(source, ExportFormat::vcard4, vcf);
    exportTo(source, ExportFormat::csv, csv);
    std::printf("\nreading %ld cards (vCard 4.0 %.1f MB, CSV %.1f MB), nothing written; best of 3\n", count,
                static_cast<double>(fs::file_size(vcf)) / 1e6, static_cast<double>(fs::file_size(csv)) / 1e6);
    std::printf("  (floor: the file read in the same pieces, its line feeds counted)\n");
    measure("vCard", vcf, true, count);
    measure("CSV", csv, false, count);
    fs::remove_all(root);
    return 0;
}

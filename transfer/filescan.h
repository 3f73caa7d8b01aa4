// The first reading of an import's input file, in pieces and before any of its cards is
// written: what kind of file it is, what the readers need to know of it as a whole, and
// that it holds still while it is read. Then its pieces for the reading that takes the
// cards.
#pragma once

#include "exchange/textsource.h"
#include "transfer/inputfile.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// A place where a card (a CSV record) looks to begin, as a quick look finds it: the
// start of a line, and that line's number counted by line feeds.
struct PartStart {
    long long offset = 0;
    long line = 1;
};

// How far apart a file's parts begin (a power of two, at most a mebibyte), and from
// what size on a file is scanned, and its cards read, in parts on several threads.
struct PartSizes {
    long long part = 512 << 10;
    long long parted = 4LL << 20;
};

struct FileScan {
    bool vcard = false;          // else CSV
    bool unicodeMark = false;    // UTF-16 or UTF-32: converted whole by the readers
    long long textStart = 0;     // past a UTF-8 byte-order mark
    std::int64_t lines = 1;      // at least 1
    exchange::StreamFacts facts; // of the text after textStart
    bool utf8 = true;            // that text is UTF-8 throughout
    // Guessed starts, in order: for each multiple of sizes.part, about the first line at
    // or after it that is BEGIN:VCARD in a vCard file, any line in a CSV file. Each is
    // only a guess: it may lie inside a card.
    std::vector<PartStart> partStarts;
    PartSizes sizes;
};

// Reads a regular file opened by InputFile::start through, piece by piece; anything but
// InputFile::Outcome::read (with error set) when it could not be read or changed.
InputFile::Outcome scanFile(InputFile& input, FileScan& scan, std::string& error, const PartSizes& sizes = {});
// The same for a file read whole.
void scanBytes(std::string_view bytes, FileScan& scan);

// The text of a file opened by InputFile::start, from an offset on, a piece at a time;
// it ends early when the file fails (input.failure() says how) or stop is set. Past
// aimedEnd, where a reading of part of the file means to end, it reads in short pieces:
// only as much is read beyond as the reading needs to find its end.
class FilePieces : public exchange::TextSource {
public:
    FilePieces(InputFile& input, long long from, const std::atomic<bool>& stop,
               long long aimedEnd = std::numeric_limits<long long>::max())
        : input_(input), offset_(from), aimedEnd_(aimedEnd), stop_(stop)
    {
    }
    std::size_t read(char* to, std::size_t most) override;

private:
    InputFile& input_;
    long long offset_;
    long long aimedEnd_;
    const std::atomic<bool>& stop_;
};

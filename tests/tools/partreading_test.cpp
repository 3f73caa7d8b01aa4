// A large file read in parts on several threads gives exactly the items of one reading
// from its start, also where a part was guessed to begin inside a card, a quoted field
// or a continued line; and the feed of parts hands over in order, stops, and throws
// what a part's reading threw only when that part is reached.
#include "exchange/textcodec.h"
#include "transfer/cardfeed.h"
#include "transfer/filescan.h"
#include "transfer/inputfile.h"
#include "transfer/partreading.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// Everything one item says, as one line.
std::string shown(const FeedItem& item)
{
    std::ostringstream out;
    out << static_cast<int>(item.kind) << " " << item.line << " " << item.text << " " << item.linesPassedOver;
    for (const auto& w : item.warnings)
        out << " !" << w;
    const exchange::MappedCard& c = item.card;
    out << " [" << c.name << "] " << c.usable << " " << c.movedToNotes;
    for (const auto& t : c.card.texts)
        out << " |" << t;
    for (const auto& e : c.entries)
        out << " {" << e.entryNo << " " << e.number << " " << e.kind << " " << e.description << " " << e.isDefault << "}";
    for (const auto& r : c.reports)
        out << " ?" << r;
    return out.str();
}

struct Reading {
    std::vector<std::string> items;
    std::size_t partsRead = 0, partsDropped = 0;
};

// Parts small enough that a small file has many.
constexpr PartSizes smallParts{16 << 10, 64 << 10};

Reading readAll(const std::string& path, unsigned threads)
{
    InputFile input;
    std::string error;
    EXPECT_EQ(input.start(path, error), InputFile::Outcome::read) << error;
    FileScan scan;
    EXPECT_EQ(scanFile(input, scan, error, smallParts), InputFile::Outcome::read) << error;
    Reading r;
    const std::unique_ptr<CardFeed> feed = feedCards(input, scan, {}, threads);
    for (FeedItem item; feed->next(item);)
        r.items.push_back(shown(item));
    r.partsRead = feed->partsRead();
    r.partsDropped = feed->partsDropped();
    return r;
}

class PartReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("ringlore-parts-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file of about bytes, of cards made by card(i); before the card that would reach
    // the n-th part's start, for each n that trick gives text for, that text: it begins
    // before the part's start and reaches past it.
    std::string write(const std::string& name, long long bytes, const std::function<std::string(int)>& card,
                      const std::function<std::string(long long)>& trick, const std::string& head = "")
    {
        std::string text = head;
        long long part = 1;
        for (int i = 0; static_cast<long long>(text.size()) < bytes; ++i) {
            const std::string next = card(i);
            if (static_cast<long long>(text.size() + next.size()) >= part * smallParts.part) {
                text += trick(part);
                ++part;
            }
            text += next;
        }
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path dir_;
};

std::string vcard(int i)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Surname" + std::to_string(i) + ";Given;;;\r\nFN:Given Surname"
           + std::to_string(i) + "\r\nTEL;TYPE=WORK:+1 555 " + std::to_string(100000 + i) + "\r\nEMAIL:p"
           + std::to_string(i) + "@example.org\r\nEND:VCARD\r\n";
}

std::string csvRecord(int i)
{
    return "Given" + std::to_string(i) + ",Surname" + std::to_string(i) + ",+1 555 " + std::to_string(100000 + i)
           + ",\"Notes, " + std::to_string(i) + "\"\n";
}

const std::string padding(300, 'p');

TEST_F(PartReading, GuessesThatFailGiveTheItemsOfOneReading)
{
    // Each trick is at the 2nd part's start only: the other parts begin where they should.
    const auto at2 = [](std::function<std::string()> text) {
        return [text](long long part) { return part == 2 ? text() : std::string(); };
    };
    constexpr long long bytes = 16 * smallParts.part;
    struct Case {
        const char* what;
        bool vcard;
        std::function<std::string(long long)> trick;
        std::size_t dropped;
    } cases[] = {
        {"clean", true, [](long long) { return std::string(); }, 0},
        {"nested card", true, at2([] {
             return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Outer\r\nNOTE:" + padding
                    + "\r\nBEGIN:VCARD\r\nFN:Inner\r\nTEL:1\r\nEND:VCARD\r\nTEL:2\r\nEND:VCARD\r\n";
         }),
         1},
        {"quoted-printable line continued over a card's begin", true, at2([] {
             return "X-NOTE;ENCODING=QUOTED-PRINTABLE:" + padding + "=\r\nBEGIN:VCARD\r\nFN:Swallowed\r\n"
                    + "TEL:3\r\nEND:VCARD\r\n";
         }),
         1},
        {"a line end the quick count does not see", true, at2([] {
             // A CR before a property ends a line also in a file of CRLF lines.
             return "BEGIN:VCARD\r\nFN:Lone\rTEL:5\r\nNOTE:" + padding + "\r\nEND:VCARD\r\n";
         }),
         // Every part from the second on has its line wrong.
         16 - 2},
        {"quoted CSV field holding line ends, a header and records", false, at2([] {
             return "Quoted,Field,+1 555 0,\"" + padding + "\nFirst Name,Last Name,Phone,Notes\nfake,one,1,\"\"x\"\"\n"
                    + "fake,two,2,x\n" + padding + "\"\n";
         }),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.vcard ? write("cards.vcf", bytes, vcard, c.trick)
                                         : write("cards.csv", bytes, csvRecord, c.trick,
                                                 "First Name,Last Name,Phone,Notes\n");
        const Reading one = readAll(path, 1);
        const Reading parts = readAll(path, 4);
        EXPECT_EQ(one.partsRead, 1U);
        EXPECT_GE(parts.partsRead, c.dropped == 0 ? 16U : 2U);
        EXPECT_EQ(parts.partsDropped, c.dropped);
        ASSERT_EQ(parts.items.size(), one.items.size());
        for (std::size_t i = 0; i < one.items.size(); ++i)
            ASSERT_EQ(parts.items[i], one.items[i]) << "item " << i;
    }
}

TEST_F(PartReading, AFileReadThroughOnSeveralThreadsIsScannedAsInOnePass)
{
    // Bytes placed across every mebibyte, where the threads' ranges meet: split of them
    // before it.
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t split;
    } cases[] = {
        {"plain text", "ab", 1},
        {"a character of three bytes across", "\xE6\x97\xA5", 1},
        {"a character of four bytes across", "\xF0\x9F\x98\x80", 2},
        {"a character cut short across", "\xE6\x97x", 1},
        {"continuation bytes past a whole character", "\xC3\xA9\x80\x80\x80\x80", 2},
        {"a stray continuation byte at the start", "a\x80", 1},
        {"a character not in UTF-8", "caf\xE9", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "First Name,Last Name,Phone\n";
        for (long long mebibyte = 1; mebibyte <= 3; ++mebibyte) {
            const auto before = static_cast<std::size_t>(mebibyte << 20) - c.split;
            while (text.size() + 100 <= before)
                text += std::string(99, 'a') + "\n";
            text += std::string(before - text.size(), 'b');
            text += c.bytes + "\n";
        }
        const std::string path = (dir_ / "scan.csv").string();
        std::ofstream(path, std::ios::binary) << text;
        InputFile input;
        std::string error;
        ASSERT_EQ(input.start(path, error), InputFile::Outcome::read) << error;
        FileScan scan;
        ASSERT_EQ(scanFile(input, scan, error, PartSizes{512 << 10, 2 << 20}), InputFile::Outcome::read) << error;
        EXPECT_EQ(scan.utf8, exchange::isValidUtf8(text));
        EXPECT_EQ(scan.lines, std::count(text.begin(), text.end(), '\n'));
        EXPECT_TRUE(scan.facts.hasLf);
        EXPECT_GE(scan.partStarts.size(), 5U);
        for (const PartStart& start : scan.partStarts) {
            const auto at = static_cast<std::size_t>(start.offset);
            ASSERT_EQ(text[at - 1], '\n');
            EXPECT_EQ(start.line, 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
        }
    }
}

// Each part gives "index.line" as a warning for each of its lines, then ends where the
// next part begins; part throwing's reading throws half way.
CardFeed::ReadPart numbered(std::size_t lines, std::size_t throwing = SIZE_MAX)
{
    return [=](std::size_t index, exchange::TextPart& part, exchange::ReadSink& sink, const std::atomic<bool>& stop) {
        for (std::size_t line = 0; line < lines && !stop; ++line) {
            if (index == throwing && line == lines / 2)
                throw std::runtime_error("part " + std::to_string(index) + " failed");
            sink.warning(std::to_string(index) + "." + std::to_string(line));
        }
        (void)part.endsAt(part.until, part.firstLine + 10);
    };
}

std::vector<FeedPart> evenParts(int count)
{
    std::vector<FeedPart> parts;
    for (int i = 0; i < count; ++i)
        parts.push_back({i * 100LL, 1 + i * 10L});
    return parts;
}

TEST(CardFeedParts, ItemsComeOutInPartOrderAndAThrowComesWhenItsPartIsReached)
{
    {
        CardFeed feed(evenParts(12), 4, numbered(20000));
        std::size_t part = 0, line = 0;
        for (FeedItem item; feed.next(item);) {
            ASSERT_EQ(item.text, std::to_string(part) + "." + std::to_string(line));
            if (++line == 20000)
                ++part, line = 0;
        }
        EXPECT_EQ(part, 12U);
    }
    {
        CardFeed feed(evenParts(6), 4, numbered(5000, 2));
        std::size_t taken = 0;
        FeedItem item;
        try {
            while (feed.next(item))
                ++taken;
            FAIL() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "part 2 failed");
        }
        // Parts 0 and 1 whole; of part 2 what was handed over before the throw.
        EXPECT_GE(taken, 2 * 5000U);
        EXPECT_LE(taken, 2 * 5000 + 2500U);
    }
}

TEST(CardFeedParts, APartReadPastIsDroppedWithWhatItThrew)
{
    // Part 1 began inside what part 0 reads: part 0 ends at part 2's start instead.
    CardFeed feed(evenParts(4), 4,
                  [](std::size_t index, exchange::TextPart& part, exchange::ReadSink& sink, const std::atomic<bool>&) {
                      if (index == 1)
                          throw std::runtime_error("a wrong start");
                      sink.warning(std::to_string(index));
                      if (index == 0) {
                          EXPECT_FALSE(part.endsAt(150, 16));
                          EXPECT_EQ(part.until, 200U);
                          EXPECT_TRUE(part.endsAt(200, 21));
                      } else {
                          (void)part.endsAt(part.until, part.firstLine + 10);
                      }
                  });
    std::string got;
    for (FeedItem item; feed.next(item);)
        got += item.text;
    EXPECT_EQ(got, "023");
    EXPECT_EQ(feed.partsDropped(), 1U);
}

TEST(CardFeedParts, AStoppedFeedEndsAndItsThreadsWithIt)
{
    CardFeed feed(evenParts(40), 4, numbered(1000000));
    FeedItem item;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(feed.next(item));
    feed.stop();
    while (feed.next(item)) {
    }
    // The destructor's joins are what would hang.
}

}  // namespace

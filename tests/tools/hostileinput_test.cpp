// Input files that fight the import: cut short or rewritten by another program while
// they are read, pipes and devices without end. Each gives a clear message, and what
// must not be half taken is not taken at all.
#include "tests/support/tablefixture.h"
#include "tests/tools/runtool.h"
#include "transfer/inputfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

std::string manyCards(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Surname" + std::to_string(i) + ";Given;;;\r\nNOTE:" +
                std::string(200, 'n') + "\r\nTEL:" + std::to_string(100000 + i) + "\r\nEND:VCARD\r\n";
    return text;
}

// Another program that, until stopped, writes path again and again: it cuts it to half
// its length and writes the rest again, or (rewriting) writes over all of it in place,
// piece by piece.
class Rewriter {
public:
    Rewriter(const std::string& path, const std::string& text, bool cutShort)
    {
        pid_ = fork();
        if (pid_ != 0)
            return;
        const int fd = open(path.c_str(), O_WRONLY);
        const std::size_t from = cutShort ? text.size() / 2 : 0;
        for (;;) {
            if (cutShort && ftruncate(fd, static_cast<off_t>(from)) != 0)
                _exit(1);
            for (std::size_t at = from; at < text.size(); at += 65536) {
                const std::size_t n = std::min<std::size_t>(65536, text.size() - at);
                if (pwrite(fd, text.data() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n))
                    _exit(1);
            }
        }
    }
    ~Rewriter()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

private:
    pid_t pid_ = -1;
};

// Most often the first reading, which only looks, sees the change and nothing is written.
// When the other program is held back past that reading (a loaded machine), the second
// reading sees it: the batches before stay, whole, and the user is told how many cards.
TEST(HostileInput, AFileCutShortOrRewrittenWhileReadStopsTheImportAndSaysWhatWentIn)
{
    TableDir dir;
    dir.addCards({cardRow(1, "Before")});
    const std::string first = dir.dir + "/first.vcf";
    std::ofstream(first) << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Card;First\r\nTEL:1\r\nEND:VCARD\r\n";
    const std::string file = dir.dir + "/moving.vcf";
    const std::string text = manyCards(100000);
    for (const bool cutShort : {true, false}) {
        SCOPED_TRACE(cutShort ? "cut short" : "rewritten in place");
        std::ofstream(file, std::ios::trunc) << text;
        // The same length, other cards: only the times tell the rewrite.
        std::string other = text;
        for (char& c : other)
            c = c == 'n' ? 'm' : c;
        Rewriter writer(file, cutShort ? text : other, cutShort);
        for (int round = 0; round < 3; ++round) {
            const std::size_t before = dir.cards().size();
            std::string out;
            const int status = runTool("import '" + dir.cardsPath + "' '" + first + "' '" + file + "'", &out);
            EXPECT_NE(out.find(file + ": the file "), std::string::npos) << out;
            EXPECT_NE(out.find("while it was read"), std::string::npos) << out;
            const long said = cardsSaidToHaveGoneIn(status, out);
            ASSERT_GE(said, 0) << out;
            const auto wentIn = static_cast<std::size_t>(said);
            const auto cards = dir.cards();
            const auto tels = dir.tels();
            ASSERT_EQ(cards.size(), before + wentIn) << out;
            EXPECT_EQ(cards.front().firstName, "Before");
            // Each card that went in has its one entry; none is half written.
            EXPECT_EQ(tels.size(), cards.size() - 1) << out;
            for (const auto& tel : tels)
                EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [&](const CardRow& c) { return c.cardNo == tel.cardNo; }));
        }
    }
}

// Named pipes and devices are refused at once (one without a writer would hold open()
// for ever, a device would be read without end); the other files are imported.
TEST(HostileInput, PipesAndDevicesAreRefusedAndStandardInputIsBounded)
{
    TableDir dir;
    const std::string good = dir.dir + "/good.csv";
    std::ofstream(good) << "First Name,Mobile Phone\nAnn,555\n";
    const std::string fifo = dir.dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string out;
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "' /dev/zero /dev/urandom '" + fifo + "' '" + good + "'", &out), 1)
        << out;
    for (const std::string& name : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo})
        EXPECT_NE(out.find(name + ": not a regular file (a pipe or a device); give '-' to read standard input"),
                  std::string::npos)
            << out;
    EXPECT_NE(out.find("Imported 1 card with 1 telephone entry"), std::string::npos) << out;
    EXPECT_NE(out.find("3 files could not be read"), std::string::npos) << out;
    EXPECT_EQ(dir.cardsText(), "1 Ann ");

    // Standard input is read, as far as the bound.
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "' - < /dev/zero", &out), 1) << out;
    EXPECT_NE(out.find("-: larger than 512 MiB: not read"), std::string::npos) << out;
    EXPECT_EQ(runTool("import '" + dir.cardsPath + "' - < '" + good + "'", &out), 0) << out;
    EXPECT_EQ(dir.cardsText(), "1 Ann  | 2 Ann ");
}

TEST(HostileInput, AFileLargerThanTheBoundIsNotRead)
{
    TableDir dir;
    const std::string file = dir.dir + "/big.vcf";
    std::ofstream(file) << manyCards(10000);
    std::string error;
    InputFile input;
    EXPECT_EQ(input.open(file, error, 1u << 20), InputFile::Outcome::unreadable);
    EXPECT_EQ(error, file + ": larger than 1 MiB: not read");
    EXPECT_EQ(input.open(file, error), InputFile::Outcome::read);
    EXPECT_EQ(input.bytes(), manyCards(10000));
}

// Read in pieces, a file is looked at after each piece: cut short, grown or rewritten
// in between, the reading ends and says so, and nothing after the change is handed over.
TEST(HostileInput, AFileChangedBetweenPiecesEndsTheReading)
{
    TableDir dir;
    const std::string file = dir.dir + "/pieces.vcf";
    const std::string text = manyCards(20000);
    struct Case {
        const char* name;
        void (*change)(int fd, std::size_t size);
        const char* says;
    };
    const Case cases[] = {
        {"cut short", [](int fd, std::size_t size) { ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size / 2)), 0); },
         "changed while it was read"},
        {"grown", [](int fd, std::size_t size) { ASSERT_EQ(pwrite(fd, "x", 1, static_cast<off_t>(size)), 1); },
         "changed while it was read"},
        {"rewritten in place",
         [](int fd, std::size_t) {
             ASSERT_EQ(pwrite(fd, "Z", 1, 0), 1);
             const timespec times[2] = {{1, 0}, {1, 0}};
             ASSERT_EQ(futimens(fd, times), 0);
         },
         "changed while it was read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::trunc | std::ios::binary) << text;
        InputFile input;
        std::string error;
        ASSERT_EQ(input.start(file, error), InputFile::Outcome::read) << error;
        ASSERT_FALSE(input.whole());
        std::string piece(1 << 16, '\0');
        ASSERT_EQ(input.readAt(0, piece.data(), piece.size()), piece.size());
        EXPECT_EQ(input.failure(error), InputFile::Outcome::read);
        const int fd = open(file.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        c.change(fd, text.size());
        close(fd);
        EXPECT_EQ(input.readAt(static_cast<long long>(piece.size()), piece.data(), piece.size()), 0u);
        EXPECT_EQ(input.failure(error), InputFile::Outcome::changed);
        EXPECT_NE(error.find(file + ": the file " + c.says), std::string::npos) << error;
        EXPECT_FALSE(input.stillAsRead(error));
    }
}

}  // namespace

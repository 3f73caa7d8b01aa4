// A long import writes in batches: other users write in between, and an import stopped
// part way says which cards went in, and the tables hold exactly those, whole.
#include "tests/support/peer.h"
#include "tests/support/tablefixture.h"
#include "tests/tools/runtool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

void writeCards(const std::string& path, int count)
{
    std::ofstream out(path);
    for (int i = 0; i < count; ++i)
        out << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Surname" << i << ";Given;;;\r\nNOTE:" << std::string(150, 'n')
            << "\r\nTEL:" << 100000 + i << "\r\nEND:VCARD\r\n";
}

// The tool running in a process of its own, its output (standard output and error) going
// to a file; fileBlocks, when not 0, limits the size of the files it writes (in blocks of
// 512 bytes), as a full disk would.
class RunningTool {
public:
    RunningTool(const std::string& args, const std::string& outPath, long fileBlocks = 0) : outPath_(outPath)
    {
        std::string command = "exec '" + std::string(TABLES_TOOL) + "' " + args + " >'" + outPath + "' 2>&1";
        if (fileBlocks > 0)
            command = "trap '' XFSZ; ulimit -f " + std::to_string(fileBlocks) + "; " + command;
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
    }
    ~RunningTool()
    {
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) const { kill(pid_, number); }
    bool running()
    {
        if (finished_)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return true;
        finished_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    // Waits for the end; the exit code.
    int wait()
    {
        while (running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return exitCode_;
    }
    std::string output() const
    {
        std::ifstream in(outPath_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string outPath_;
    pid_t pid_ = -1;
    bool finished_ = false;
    int exitCode_ = -1;
};

long cardCount(Peer& other)
{
    EXPECT_EQ(other.command("refresh"), "0");
    return std::stol(other.command("count"));
}

// The tool's line for file after a stop part way, "FILE: cards 1-K of N went in (card
// numbers A-B); cards K+1-N did not", or after a stop while the file was read, "FILE:
// cards 1-K went in (card numbers A-B); the rest did not": K, or -1 when it is not there.
long cardsThatWentIn(const std::string& out, const std::string& file, long total, long firstCardNo)
{
    const std::string name = std::regex_replace(file, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    std::smatch m;
    if (std::regex_search(out, m, std::regex(name + R"(: cards 1-(\d+) went in \(card numbers (\d+)-(\d+)\); the rest did not)"))) {
        EXPECT_EQ(std::stol(m[2]), firstCardNo);
        EXPECT_EQ(std::stol(m[3]), firstCardNo + std::stol(m[1]) - 1);
        return std::stol(m[1]);
    }
    const std::regex line(name + R"(: cards 1-(\d+) of (\d+) went in \(card numbers (\d+)-(\d+)\); cards (\d+)-(\d+) did not)");
    if (!std::regex_search(out, m, line))
        return -1;
    const long through = std::stol(m[1]);
    EXPECT_EQ(std::stol(m[2]), total);
    EXPECT_EQ(std::stol(m[3]), firstCardNo);
    EXPECT_EQ(std::stol(m[4]), firstCardNo + through - 1);
    EXPECT_EQ(std::stol(m[5]), through + 1);
    EXPECT_EQ(std::stol(m[6]), total);
    return through;
}

// Another user presses OK while a long import runs: the card goes in between two
// batches, and the import goes on after it.
TEST(ImportBatches, AnotherUsersCardGoesInWhileALongImportRuns)
{
    TableDir dir;
    dir.addCards({cardRow(1, "Before")});
    const std::string file = dir.dir + "/many.vcf";
    constexpr int count = 200000;
    writeCards(file, count);
    Peer other(dir.cardsPath);
    RunningTool import("import '" + dir.cardsPath + "' '" + file + "'", dir.dir + "/out");
    ASSERT_TRUE(import.started());
    // Once a first batch is in, the import is under way.
    while (cardCount(other) == 1 && import.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // As the card dialog writes it: the number drawn under the write lock.
    EXPECT_EQ(other.command("addcards Between 1 1"), "0 1");
    EXPECT_TRUE(import.running()) << "the import ended before the other user's card went in";
    EXPECT_EQ(import.wait(), 0) << import.output();
    EXPECT_NE(import.output().find("Imported 200000 cards with 200000 telephone entries"), std::string::npos)
        << import.output();
    EXPECT_EQ(cardCount(other), count + 2);
    // The other user's card went in between the import's, under a number of its own.
    const std::vector<CardRow> cards = dir.cards();
    ASSERT_EQ(cards.size(), static_cast<std::size_t>(count + 2));
    const auto between = std::find_if(cards.begin(), cards.end(), [](const CardRow& c) { return c.firstName == "Between"; });
    ASSERT_NE(between, cards.end());
    EXPECT_GT(between->cardNo, 2);
    EXPECT_LT(between->cardNo, cards.back().cardNo);
    EXPECT_EQ(cards.back().cardNo, count + 2);
}

// Stopped part way (another user holds the last card after some batches, a file can
// grow no more, a signal): the report names the cards that went in, and the tables hold those,
// each whole, and no other.
TEST(ImportBatches, AnImportStoppedPartWayKeepsWholeBatchesAndSaysWhichCardsWentIn)
{
    struct Case {
        const char* name;
        int cards;
        long fileBlocks;
        bool holdLastCard;
        int signal;
        const char* why;
    };
    for (const Case& c : {Case{"another user holds the last card", 200000, 0, true, 0, "another user holds the last card"},
                          Case{"the file size limit", 20000, 2000, false, 0, "CARDS.DB"},
                          Case{"SIGTERM", 200000, 0, false, SIGTERM, "stopped by SIGTERM"},
                          Case{"Ctrl-C", 200000, 0, false, SIGINT, "interrupted (Ctrl-C)"}}) {
        SCOPED_TRACE(c.name);
        TableDir dir;
        const std::string file = dir.dir + "/many.vcf";
        writeCards(file, c.cards);
        Peer other(dir.cardsPath);
        RunningTool import("import '" + dir.cardsPath + "' '" + file + "'", dir.dir + "/out", c.fileBlocks);
        ASSERT_TRUE(import.started());
        if (c.holdLastCard) {
            // Holds whatever card is last (no one else adds cards, so the count is its
            // number) until the import gives up.
            long held = 0;
            while (import.running()) {
                const long last = cardCount(other);
                if (last > 0 && last != held) {
                    if (held > 0) {
                        EXPECT_EQ(other.unlockCard(static_cast<std::int32_t>(held)), 0);
                    }
                    held = other.lockCard(static_cast<std::int32_t>(last)) == 0 ? last : 0;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        if (c.signal != 0) {
            while (cardCount(other) == 0 && import.running())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            import.signal(c.signal);
        }
        EXPECT_EQ(import.wait(), 3) << import.output();
        const std::string out = import.output();
        EXPECT_NE(out.find(c.why), std::string::npos) << out;
        EXPECT_NE(out.find("the import stopped part way"), std::string::npos) << out;
        const long through = cardsThatWentIn(out, file, c.cards, 1);
        ASSERT_GT(through, 0) << out;
        ASSERT_LT(through, c.cards) << out;
        EXPECT_EQ(cardCount(other), through);
        const std::vector<CardRow> cards = dir.cards();
        ASSERT_EQ(static_cast<long>(cards.size()), through);
        EXPECT_EQ(cards.back().cardNo, through);
        EXPECT_EQ(cards.back().surname, "Surname" + std::to_string(through - 1));
        EXPECT_EQ(static_cast<long>(dir.tels().size()), through);
        std::string checked;
        EXPECT_EQ(runTool("check '" + dir.cardsPath + "'", &checked), 0) << checked;
    }
}

}  // namespace

// The real program as processes: only one copy per user, and a start in a real X server.
#include "app/instancelock.h"
#include "tests/app/childprocess.h"
#include "store/cards/schema.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// Whether some process holds the lock file's lock; never takes it.
bool lockIsHeld(const std::string& file)
{
    // A file that is not there yet counts as not held, which is the usual answer while the first
    // copy is still starting.
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The zeros matter: start 0 and length 0 cover the whole file, and the F_OFD_ commands demand
    // an l_pid of 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The kernel is asked whether a write lock could be placed. If nothing is in the way it sets
    // l_type to F_UNLCK; otherwise it fills in the lock that conflicts. A failed query counts as
    // not held.
    const bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return held;
}

// Card 1, Anna Smith, has a default telephone entry that agrees with the card's own tel field;
// card 2 has none. The X server test relies on Anna being the first card shown.
void makeDemoTables(TableDir& tables)
{
    CardRow a;
    a.cardNo = 1;
    a.firstName = "Anna";
    a.surname = "Smith";
    a.tel = "555-0101";
    CardRow b;
    b.cardNo = 2;
    b.firstName = "Bob";
    b.surname = "Stone";
    tables.addCards({a, b});
    TelRow t;
    t.entryNo = 1;
    t.cardNo = 1;
    t.number = "555-0101";
    t.isDefault = "Y";
    tables.addTels({t});
}

// Searches the PATH directories in order and returns the first executable match, or an empty
// string. ChildProcess wants a path in argv[0], so a bare name has to be resolved here first.
std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // For "/usr/bin:/bin", 13 characters long, the first round ends at the colon at 8 and the
    // second starts at 9. There find returns npos, which min cuts to 13; start becomes 14 and the
    // loop ends.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// The sanitizer build's leak report at exit would change the child's status; leaks are
// looked for in the in-process tests.
const std::string noLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// Both copies get the same XDG_RUNTIME_DIR and so meet at one lock file, in a directory of the
// test's own. A copy the user has running on the same machine neither disturbs the test nor is
// disturbed by it.
TEST(Program, SecondCopyExitsAtOnceWithStatusOne)
{
    TableDir tables;
    makeDemoTables(tables);
    TableDir runtime(false);
    const std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.dir,
                                       "XDG_CONFIG_HOME=" + runtime.dir, noLeakCheck};
    const std::string lockFile = runtime.dir + "/" + TInstanceLock::fileName;

    ChildProcess first({RINGLORE_PROGRAM, tables.cardsPath}, env, runtime.dir);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls until the lock is taken, the child has ended or 30 seconds are over. wait(0) looks
    // without waiting and catches a child that died at its start, so that such a failure does not
    // use up the whole limit.
    while (!lockIsHeld(lockFile) && first.running() && std::chrono::steady_clock::now() < limit) {
        if (first.wait(0))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Asked again because the loop also ends on a dead child or a passed limit.
    ASSERT_TRUE(lockIsHeld(lockFile)) << "first copy did not come up: " << first.errors();

    ChildProcess second({RINGLORE_PROGRAM, "A.DB", "B.DB"}, env, runtime.dir);
    // An ASSERT, because exitStatus is set only once the child has ended; before that it is still
    // -1.
    ASSERT_TRUE(second.wait(20000));
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_EQ(second.output(), "");
    EXPECT_EQ(second.errors(), "");
    // The second copy's attempt must leave the holder running.
    EXPECT_FALSE(first.wait(0)) << "the first copy ended";

    // Its death releases the lock.
    first.kill(SIGKILL);
    // Sending the signal does not wait for the death. The lock is free only when the process is
    // gone, so acquiring before this wait could still find it held.
    ASSERT_TRUE(first.wait(10000));
    TInstanceLock lock;
    EXPECT_EQ(lock.acquireIn(runtime.dir), TInstanceLock::Result::acquired);
}

TEST(Program, EveryArgumentBelongsToThePath)
{
    // Two words, the second one an option Qt would take for itself if it saw it.
    TableDir tables(false);
    // The table exists only under the joined name. Had the program opened A.DB alone, or lost
    // "-reverse" to Qt, the name "Whole Path" could not appear.
    const std::string path = tables.dir + "/A.DB -reverse";
    ASSERT_EQ(schema::createTableFile(path, schema::Table::cards), stOk);
    ASSERT_EQ(schema::createTableFile(tables.dir + "/TEL.DB", schema::Table::tel), stOk);   // else a box at start
    execSql(path, "INSERT INTO CARDS (CardNo, FirstName, Surname) VALUES (1, 'Whole', 'Path');");
    // With RINGLORE_SELFTEST_MS set, the program is expected to print the card it shows and end by
    // itself; the long wait below is just the limit for a slow machine.
    ChildProcess run({RINGLORE_PROGRAM, tables.dir + "/A.DB", "-reverse"},
                     {"QT_QPA_PLATFORM=offscreen", "RINGLORE_SELFTEST_MS=100", "XDG_RUNTIME_DIR=" + tables.dir,
                      "XDG_CONFIG_HOME=" + tables.dir, noLeakCheck},
                     tables.dir);
    ASSERT_TRUE(run.wait(60000)) << "did not quit";
    EXPECT_EQ(run.exitStatus, 0) << run.errors();
    // Compares the first line with its newline. If the output has no newline, npos + 1 wraps to 0
    // and the text compared is empty, so the check fails as it should.
    EXPECT_EQ(run.output().substr(0, run.output().find('\n') + 1), "shown: Whole Path\n") << run.errors();
}

TEST(Program, ShowsTheFirstCardInARealXServer)
{
    const std::string xvfb = findProgram("xvfb-run");
    ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (scripts/install-deps.sh installs it)";
    TableDir tables;
    makeDemoTables(tables);
    TableDir runtime(false);
    // -a lets xvfb-run pick a free display number, so runs side by side do not collide. env sets
    // the xcb platform for the program on that display.
    ChildProcess run({xvfb, "-a", "env", "QT_QPA_PLATFORM=xcb", RINGLORE_PROGRAM, tables.cardsPath},
                     {"RINGLORE_SELFTEST_MS=1500", "XDG_RUNTIME_DIR=" + runtime.dir,
                      "XDG_CONFIG_HOME=" + runtime.dir, noLeakCheck},
                     runtime.dir);
    ASSERT_TRUE(run.wait(90000)) << "did not quit";
    EXPECT_EQ(run.exitStatus, 0) << run.errors();
    // Searched for anywhere in the output, since other lines may come before it under xvfb-run.
    EXPECT_NE(run.output().find("shown: Anna Smith\n"), std::string::npos) << run.output() << run.errors();
}

// The desktop ties the window to its menu entry by the entry's StartupWMClass: the class
// the program gives its window in a real X server must be that one.
TEST(Program, TheWindowClassIsTheOneTheDesktopEntryNames)
{
    const std::string xvfb = findProgram("xvfb-run");
    const std::string xprop = findProgram("xprop");
    ASSERT_FALSE(xvfb.empty() || xprop.empty()) << "xvfb-run or xprop is not installed (scripts/install-deps.sh installs them)";
    std::ifstream entry(RINGLORE_DESKTOP_ENTRY);
    std::string line, wmClass;
    // Only a line that begins with the key counts, and the last such line wins. An entry file that
    // cannot be read leaves wmClass empty, which the check below reports.
    while (std::getline(entry, line))
        if (line.rfind("StartupWMClass=", 0) == 0)
            wmClass = line.substr(std::strlen("StartupWMClass="));
    ASSERT_FALSE(wmClass.empty()) << "no StartupWMClass in " << RINGLORE_DESKTOP_ENTRY;

    TableDir tables;
    makeDemoTables(tables);
    TableDir runtime(false);
    // The window may take a while to appear on a loaded machine: look for it until it does.
    const std::string script = "QT_QPA_PLATFORM=xcb \"$0\" \"$1\" & p=$!; "
                               "for i in $(seq 80); do \"$2\" -name 'Ringlore v2.0' WM_CLASS 2>/dev/null && break; "
                               "sleep 0.25; done; wait $p";
    // The arguments after the script become its $0, $1 and $2: the program, the cards path and
    // xprop. The script starts the program in the background and asks for its window up to 80
    // times, a quarter of a second apart, which fits several times into the 2500 ms the program is
    // given. Its closing wait makes the program's exit status that of the script, so the status
    // checked below is the program's own.
    ChildProcess run({xvfb, "-a", "sh", "-c", script, RINGLORE_PROGRAM, tables.cardsPath, xprop},
                     {"RINGLORE_SELFTEST_MS=2500", "XDG_RUNTIME_DIR=" + runtime.dir,
                      "XDG_CONFIG_HOME=" + runtime.dir, noLeakCheck},
                     runtime.dir);
    ASSERT_TRUE(run.wait(90000)) << "did not quit";
    EXPECT_EQ(run.exitStatus, 0) << run.errors();
    // WM_CLASS holds two strings, the instance name and the class; the desktop entry's value is
    // compared with the second.
    EXPECT_NE(run.output().find("WM_CLASS(STRING) = \"ringlore\", \"" + wmClass + "\"\n"), std::string::npos)
        << run.output() << run.errors();
}

// --help and --version answer and end, even while a copy of the program runs; a table
// named like an option is reached by a path that says so.
TEST(Program, HelpAndVersionPrintAndExitZero)
{
    TableDir runtime(false);
    TInstanceLock running;
    // The test itself holds the lock and so plays the running copy. A plain start in this
    // environment would end with status 1; the options must be answered before the lock is asked
    // for or in spite of it.
    ASSERT_EQ(running.acquireIn(runtime.dir), TInstanceLock::Result::acquired);
    const std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.dir,
                                       "XDG_CONFIG_HOME=" + runtime.dir, noLeakCheck};
    struct Case {
        std::vector<std::string> argv;
        std::string outputBegins;
    };
    const Case cases[] = {
        {{RINGLORE_PROGRAM, "--help"}, "Usage: ringlore [PATH]\n"},
        {{RINGLORE_PROGRAM, "--version"}, "ringlore 2.0\n"},
        {{RINGLORE_TABLES, "--version"}, "ringlore-tables 2.0\n"},
    };
    for (const Case& c : cases) {
        ChildProcess run(c.argv, env, runtime.dir);
        ASSERT_TRUE(run.wait(20000)) << c.argv[1];
        EXPECT_EQ(run.exitStatus, 0) << c.argv[1] << run.errors();
        // Just the beginning is compared, so the rest of the help text may change freely.
        EXPECT_EQ(run.output().substr(0, c.outputBegins.size()), c.outputBegins) << run.output();
        EXPECT_EQ(run.errors(), "");
    }
    ChildProcess help({RINGLORE_PROGRAM, "--help"}, env, runtime.dir);
    ASSERT_TRUE(help.wait(20000));
    EXPECT_NE(help.output().find("Exit status:"), std::string::npos);
}

TEST(Program, ATableNamedLikeAnOptionIsReachedByItsPath)
{
    TableDir tables(false);
    const std::string path = tables.dir + "/--help";
    ASSERT_EQ(schema::createTableFile(path, schema::Table::cards), stOk);
    ASSERT_EQ(schema::createTableFile(tables.dir + "/TEL.DB", schema::Table::tel), stOk);   // else a box at start
    execSql(path, "INSERT INTO CARDS (CardNo, FirstName, Surname) VALUES (1, 'Option', 'Named');");
    // The argument is the directory followed by "/--help", which as a whole is not the option's
    // text, so it is taken as a path.
    ChildProcess run({RINGLORE_PROGRAM, path},
                     {"QT_QPA_PLATFORM=offscreen", "RINGLORE_SELFTEST_MS=100", "XDG_RUNTIME_DIR=" + tables.dir,
                      "XDG_CONFIG_HOME=" + tables.dir, noLeakCheck},
                     tables.dir);
    ASSERT_TRUE(run.wait(60000)) << "did not quit";
    EXPECT_EQ(run.exitStatus, 0) << run.errors();
    EXPECT_EQ(run.output().substr(0, run.output().find('\n') + 1), "shown: Option Named\n") << run.errors();
}

}  // namespace

// Every kind of unusable table file opens with its own status and is left as it was.
#include "store/engine/sqlite/session.h"
#include "tests/store/storetest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Makes table files and server paths that cannot be used, opens each through a session and a
// cursor, and checks the status, the message and that nothing on disk or in the database changed.
// The cases are rows of a table whose make function prepares the damage when the test runs and
// returns the path to open. Other tests replace, link, lock or write-protect good tables, using
// child processes where another user or another program is needed. These marks let a case pass the
// first test of being ours and fail on what comes after.
const std::string ourMarks = "PRAGMA application_id = " + std::to_string(schema::applicationId) +
                             "; PRAGMA user_version = " + std::to_string(schema::userVersion) + ";";

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream replaces old contents and is closed at the end of the statement, so the
    // bytes are on file before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

void fillCards(TableDir& t, int rows)
{
    std::vector<CardRow> r = cardsNumbered({});
    for (int i = 1; i <= rows; ++i) {
        CardRow c = cardsNumbered({i})[0];
        // Long notes make the file grow: 3000 rows hold 600,000 bytes of notes alone, far more
        // than one page.
        c.notes = std::string(200, 'n');
        r.push_back(c);
    }
    t.addCards(r);
}

struct BadFile {
    const char* name;
    std::function<std::string(TableDir&)> make;   // returns the path to open
    Retcode expected;
};

const BadFile badFiles[] = {
    {"garbage", [](TableDir& t) { writeFile(t.cardsPath, std::string(4096, 'x')); return t.cardsPath; }, stNotOurTable},
    {"empty file is no table", [](TableDir& t) { writeFile(t.cardsPath, ""); return t.cardsPath; }, stNotOurTable},
    {"foreign database",
     [](TableDir& t) {
         sqlite3Tool(t.cardsPath, "CREATE TABLE people (name TEXT);");
         return t.cardsPath;
     },
     stNotOurTable},
    {"foreign table in a marked file",
     [](TableDir& t) {
         // The right marks are not enough: without the expected table the file is still not ours.
         sqlite3Tool(t.cardsPath, ourMarks + "CREATE TABLE people (name TEXT);");
         return t.cardsPath;
     },
     stNotOurTable},
    {"our marks, wrong columns",
     [](TableDir& t) {
         // Here the table has the right name, so the file counts as ours and its missing columns
         // give the other status.
         sqlite3Tool(t.cardsPath, ourMarks + "CREATE TABLE CARDS (CardNo INT32 PRIMARY KEY, FirstName VARCHAR(30));");
         return t.cardsPath;
     },
     stWrongStructure},
    {"our marks, wrong type",
     [](TableDir& t) {
         sqlite3Tool(t.cardsPath, ourMarks +
                                  "CREATE TABLE CARDS (CardNo INT32 PRIMARY KEY, FirstName VARCHAR(10), Surname "
                                  "VARCHAR(25), Company VARCHAR(70), Tel VARCHAR(25), Address VARCHAR(70), City "
                                  "VARCHAR(20), Province VARCHAR(20), PostalCode VARCHAR(15), Country VARCHAR(20), "
                                  "Notes VARCHAR(225), Title VARCHAR(30));");
         return t.cardsPath;
     },
     stWrongStructure},
    {"telephone table under a cards name",
     [](TableDir& t) {
         // The file name decides which table is expected, and this name is taken to mean cards.
         EXPECT_EQ(schema::createTableFile(t.dir + "/FRIENDS.DB", schema::Table::tel), stOk);
         return t.dir + "/FRIENDS.DB";
     },
     stWrongStructure},
    {"cards table named tel.db",
     [](TableDir& t) {
         // The name in small letters still means the telephone table, so a cards table under it is
         // refused.
         EXPECT_EQ(schema::createTableFile(t.dir + "/tel.db", schema::Table::cards), stOk);
         return t.dir + "/tel.db";
     },
     stWrongStructure},
    {"truncated",
     [](TableDir& t) {
         EXPECT_EQ(schema::createTableFile(t.cardsPath, schema::Table::cards), stOk);
         fillCards(t, 3000);
         // The first half keeps the header and its marks, so the file is recognised as ours and
         // then found damaged.
         fs::resize_file(t.cardsPath, fs::file_size(t.cardsPath) / 2);
         return t.cardsPath;
     },
     stCorruptFile},
    {"damaged schema page",
     [](TableDir& t) {
         EXPECT_EQ(schema::createTableFile(t.cardsPath, schema::Table::cards), stOk);
         std::string bytes = fileBytes(t.cardsPath);
         // The first 100 bytes are SQLite's file header, which holds both marks. Keeping them
         // makes this a damaged table of ours and not a foreign file.
         for (std::size_t i = 100; i < 4096 && i < bytes.size(); ++i)
             bytes[i] = static_cast<char>(0xA5);
         writeFile(t.cardsPath, bytes);
         return t.cardsPath;
     },
     stCorruptFile},
    {"directory", [](TableDir& t) { return t.dir; }, stBadPath},
    {"empty path", [](TableDir&) { return std::string(); }, stBadPath},
    {"over-long path", [](TableDir& t) { return t.dir + "/" + std::string(5000, 'a') + ".DB"; }, stBadPath},
    {"missing", [](TableDir& t) { return t.dir + "/NONE.DB"; }, stFileNotFound},
    {"missing directory", [](TableDir& t) { return t.dir + "/no/CARDS.DB"; }, stFileNotFound},
};

// GoogleTest finds this by argument type and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, OpenFailsWithItsStatusAndChangesNothing)
{
    TableDir t(false);
    const std::string path = GetParam().make(t);
    std::map<std::string, std::string> before;
    // Taken after make has run, so the case's own files are in it and whatever the open adds or
    // alters shows up.
    for (const auto& e : fs::directory_iterator(t.dir))
        before[e.path().string()] = fileBytes(e.path().string());
    {
        // The block closes the cursor and the session before the second look at the directory, so
        // files left behind after closing are caught.
        StoreSession s;
        BCursor cur(&s.db, path.c_str(), 0, 0);
        EXPECT_EQ(cur.status, GetParam().expected) << statusText(cur.status);
        // The text the user sees names the file.
        EXPECT_EQ(s.engine.getErrorMessage(cur.status), statusText(cur.status) + "\n\n" + path);
        // The path is added for the status of the failed open and not for an unrelated one.
        EXPECT_EQ(s.engine.getErrorMessage(stEndOfTable), statusText(stEndOfTable));
        EXPECT_FALSE(cur.isOpen);
        EXPECT_EQ(cur.gotoNext(), stCursorNotOpen);
    }
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(t.dir))
        after[e.path().string()] = fileBytes(e.path().string());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print the contents of whole files on
    // failure.
    EXPECT_TRUE(before == after) << "files were created, changed or removed";
}

// Test names may hold only letters, digits and underscores, so "our marks, wrong type" becomes
// our_marks__wrong_type. The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(badFiles), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// The status of opening path, as an ordinary user when the tests run as root (whom file
// permissions do not bind): then a child process that owns dir's files opens it.
Retcode openStatusAsUser(const std::string& dir, const std::string& path)
{
    auto open = [&] {
        StoreSession s;
        BCursor cur(&s.db, path.c_str(), 0, 0);
        return cur.status;
    };
    if (geteuid() != 0)
        return open();
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    // Giving up root cannot be undone, so a child does it and the test process keeps its rights.
    const pid_t pid = fork();
    if (pid == 0) {
        const uid_t nobody = 65534;
        // Done while the child is still root. As owner of the files the new user is bound by the
        // owner bits of the modes the test has set.
        chown(dir.c_str(), nobody, nobody);
        for (const auto& e : fs::directory_iterator(dir))
            chown(e.path().c_str(), nobody, nobody);
        Retcode r = -1;
        // The group goes first, since after setuid the process may no longer change it.
        if (setgid(nobody) == 0 && setuid(nobody) == 0)
            r = open();
        write(fds[1], &r, sizeof r);
        // Leaves without running the exit handlers and buffers copied from the test process.
        _exit(0);
    }
    // With its own write end closed, the parent's read ends if the child dies without answering; a
    // short read then gives -1, which is no status of the store.
    close(fds[1]);
    Retcode r = -1;
    if (read(fds[0], &r, sizeof r) != sizeof r)
        r = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

TEST(BadFile, LinkedTablesOpenByTheNameGiven)
{
    TableDir t;
    const std::string realTel = t.dir + "/shared-phones.db";
    // The telephone table now lies under another name and is reached through a link. The name
    // given, not the link's target, must decide which table is expected.
    fs::rename(t.telPath, realTel);
    fs::create_symlink(realTel, t.telPath);
    const std::string linkedCards = t.dir + "/FRIENDS.DB";
    fs::create_symlink(t.cardsPath, linkedCards);
    StoreSession s;
    BCursor tel(&s.db, t.telPath.c_str(), 0, 0);
    EXPECT_EQ(tel.status, stOk);
    BCursor cards(&s.db, linkedCards.c_str(), 0, 0);
    EXPECT_EQ(cards.status, stOk);
    BCursor dir(&s.db, t.dir.c_str(), 0, 0);
    EXPECT_EQ(dir.status, stBadPath);
    // A cards name linked to the telephone table open already is refused as ever.
    const std::string linkedTel = t.dir + "/OTHER.DB";
    // A link to a link, ending at the file that tel has open; the cards name still decides.
    fs::create_symlink(t.telPath, linkedTel);
    BCursor wrong(&s.db, linkedTel.c_str(), 0, 0);
    EXPECT_EQ(wrong.status, stWrongStructure);
}

// Another program moves a new file into the place of an open table (a restored backup):
// a write to the old file is refused with its own status, and a cursor opened now
// reads the new one.
TEST(BadFile, FileReplacedWhileOpen)
{
    TableDir t;
    t.addCards(cardsNumbered({1, 2}));
    auto s = std::make_unique<StoreSession>();
    BCursor old(&s->db, t.cardsPath.c_str(), 0, 0);
    ASSERT_EQ(old.gotoNext(), stOk);
    TableDir backup;
    backup.addCards(cardsNumbered({7, 8, 9}));
    // A rename puts a different file under the path, while old keeps the one it opened.
    fs::rename(backup.cardsPath, t.cardsPath);
    // Read after the swap, so the comparison below shows that the refused insert did not reach the
    // new file.
    const std::string bytes = fileBytes(t.cardsPath);

    BRecord rec(&old);
    EXPECT_EQ(rec.putField(1, std::int32_t{5}), stOk);
    EXPECT_EQ(rec.putField(2, "Lost"), stOk);
    EXPECT_EQ(old.insertRec(&rec), stFileReplaced);
    BCursor now(&s->db, t.cardsPath.c_str(), 0, 0);
    ASSERT_EQ(now.status, stOk);
    // The same session must not serve the old file for this path: that one has two cards, the new
    // one three.
    EXPECT_EQ(now.getRecCount(), 3);
    // A cursor just opened stands on no row, and currentKey gives "410" in place of a key until
    // gotoNext reaches card 7.
    EXPECT_EQ(currentKey(now), "410");
    EXPECT_EQ(now.gotoNext(), stOk);
    EXPECT_EQ(currentKey(now), "7");
    EXPECT_TRUE(fileBytes(t.cardsPath) == bytes);
    // The session closes before the cursors, the one on the old file too.
    s.reset();
    // The return value of 0 does not tell that the session is gone; the status does.
    EXPECT_EQ(old.hasChanged(), 0);
    EXPECT_EQ(old.status, stCursorNotOpen);
}

TEST(BadFile, ReadOnlyFileAndDirectory)
{
    TableDir t;
    const std::string bytes = fileBytes(t.cardsPath);
    chmod(t.cardsPath.c_str(), 0444);
    EXPECT_EQ(openStatusAsUser(t.dir, t.cardsPath), stReadOnlyFile);
    chmod(t.cardsPath.c_str(), 0644);
    chmod(t.dir.c_str(), 0555);   // the journal could not be made
    EXPECT_EQ(openStatusAsUser(t.dir, t.cardsPath), stReadOnlyFile);
    chmod(t.dir.c_str(), 0755);
    // The same user can open the table under ordinary modes, so both refusals above came from the
    // modes. Restoring the directory also lets its files be removed later.
    EXPECT_EQ(openStatusAsUser(t.dir, t.cardsPath), stOk);
    EXPECT_EQ(fileBytes(t.cardsPath), bytes);
}

// The tool takes the file only when no reader holds it at that instant, so it waits for
// its lock, stops on a refusal, and says when it holds the file; nothing here guesses
// how long that takes.
TEST(BadFile, BusyUnderAnotherProcessHoldingAnExclusiveTransaction)
{
    TableDir t;
    t.addCards(cardsNumbered({1, 2}));
    const std::string bytes = fileBytes(t.cardsPath);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // Error output goes into the same pipe, so a refusal by the tool appears in the failure
        // message below.
        dup2(out[1], 2);
        // The child must drop its copy of the write end, or the tool would never see the end of
        // its input.
        close(in[1]);
        close(out[0]);
        execlp("sqlite3", "sqlite3", "-batch", t.cardsPath.c_str(), static_cast<char*>(nullptr));
        // Reached only if the tool could not be started.
        _exit(127);
    }
    close(in[0]);
    // If the parent kept this end open, the read loop would hang when the tool dies instead of
    // seeing the end of its output.
    close(out[1]);
    // With .bail on the tool stops at a failed BEGIN, so "held" is printed only when the lock has
    // been taken.
    const std::string begin = ".bail on\n.timeout 10000\nBEGIN EXCLUSIVE;\nSELECT 'held';\n";
    ASSERT_EQ(write(in[1], begin.data(), begin.size()), static_cast<ssize_t>(begin.size()));
    std::string said;
    char buf[256];
    // The word may arrive in pieces, so the text is gathered and searched as a whole. The loop
    // also ends when the tool closes its output or the read fails.
    for (ssize_t n; said.find("held\n") == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<std::size_t>(n));
    ASSERT_NE(said.find("held\n"), std::string::npos) << "the tool did not take the file: " << said;

    // The lock will not go away during this open, so a short wait brings the busy status quickly.
    // The setting outlasts the session and is raised again below.
    store_detail::setBusyTimeoutMs(100);
    {
        StoreSession s;
        BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
        EXPECT_EQ(cur.status, stFileBusy) << statusText(cur.status);
    }
    store_detail::setBusyTimeoutMs(5000);
    const std::string end = "COMMIT;\n.quit\n";
    EXPECT_EQ(write(in[1], end.data(), end.size()), static_cast<ssize_t>(end.size()));
    close(in[1]);
    // Reads until the tool closes its output, so that it cannot block on a full pipe before
    // waitpid waits for it.
    while (read(out[0], buf, sizeof buf) > 0) {
    }
    close(out[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the tool's commit failed";
    EXPECT_EQ(fileBytes(t.cardsPath), bytes);
    StoreSession s;
    BCursor cur(&s.db, t.cardsPath.c_str(), 0, 0);
    EXPECT_EQ(cur.status, stOk);
}

TEST(BadFile, StatusTexts)
{
    BEngine e(bEngineShared);
    EXPECT_EQ(e.getErrorMessage(0), "No error");
    EXPECT_EQ(e.getErrorMessage(50), "Another user deleted record");
    EXPECT_EQ(e.getErrorMessage(411), "Tables corresponding to Cursors are different");
    // Codes without a text of their own are named by number up to 250; from 251 on, and below
    // zero, they are undefined.
    EXPECT_EQ(e.getErrorMessage(200), "Internal error no: 200");
    EXPECT_EQ(e.getErrorMessage(250), "Internal error no: 250");
    EXPECT_EQ(e.getErrorMessage(251), "Undefined errorcode");
    EXPECT_EQ(e.getErrorMessage(-1), "Undefined errorcode");
    // Goes through the codes by number, so a new status placed between these two needs a text as
    // well.
    for (int code = stEngineNotOpen; code <= stTransactionLost; ++code)
        EXPECT_NE(e.getErrorMessage(code), "Undefined errorcode") << code;
    BEngine other(static_cast<BEngineType>(1));
    EXPECT_FALSE(other.isOpen);
    EXPECT_EQ(other.status, stBadEngineType);
    // A layer built on one that failed reports its own status: the database names the engine, and
    // the cursor names the database without regard to the file.
    BDatabase db(&other);
    EXPECT_EQ(db.status, stEngineNotOpen);
    BCursor cur(&db, "CARDS.DB", 0, 0);
    EXPECT_EQ(cur.status, stDatabaseNotOpen);
}

}  // namespace

#include "store/engine/netmount.h"

namespace {

TEST(BadFile, MountOptionsWithoutLockingBetweenMachines)
{
    using store_detail::mountOptionsLackLocking;
    EXPECT_TRUE(mountOptionsLackLocking("rw,relatime,vers=3,nolock,proto=tcp"));
    // Locks kept local to one machine count as lacking, whether for flock alone or for all kinds.
    EXPECT_TRUE(mountOptionsLackLocking("rw,vers=4.2,local_lock=flock"));
    EXPECT_TRUE(mountOptionsLackLocking("rw,local_lock=all"));
    EXPECT_TRUE(mountOptionsLackLocking("rw,vers=3.1.1,nobrl,cache=strict"));
    EXPECT_FALSE(mountOptionsLackLocking("rw,vers=4.2,local_lock=none,addr=10.0.0.1"));
    EXPECT_FALSE(mountOptionsLackLocking("rw,relatime"));
    // Options are compared whole: this one merely begins with nolock.
    EXPECT_FALSE(mountOptionsLackLocking("rw,nolocking_ok"));
}

}  // namespace

#include "tests/support/servertables.h"

namespace {

// The server's counterparts of the unusable files: what the path names cannot be used,
// each with its own status, and nothing in the database changes.
struct BadServerPath {
    const char* name;
    std::function<std::string(ServerTables&)> make;   // returns the path to open
    Retcode expected;
};

const BadServerPath badServerPaths[] = {
    {"missing table", [](ServerTables& t) { return t.uri() + "&table=none"; }, stFileNotFound},
    {"no tables at all",
     [](ServerTables& t) {
         t.exec("DROP TABLE TEL; DROP TABLE CARDS;");
         return t.cardsPath;
     },
     stFileNotFound},
    {"foreign table",
     [](ServerTables& t) {
         t.exec("CREATE TABLE people (name text);");
         return t.uri() + "&table=people";
     },
     stNotOurTable},
    {"no such database", [](ServerTables& t) { return t.uri().replace(t.uri().find(t.database), t.database.size(), "nodb"); },
     stServerRefused},
    {"unreachable server", [](ServerTables&) { return std::string("postgresql:///db?host=/nonexistent-socket-dir&port=5432"); },
     stServerUnreachable},
    {"login without its password",
     [](ServerTables& t) {
         // The address is copied with the usual login and changed below, after the role exists.
         std::string error, path = t.uri();
         PgServer* server = testServer(error);
         EXPECT_TRUE(server && server->addPasswordRole("clerk", "s3cret-word", error)) << error;
         // "user=postgres" is 13 characters long. The new role has a password and the path gives
         // none, so the server refuses the login.
         return path.replace(path.find("user=postgres"), 13, "user=clerk");
     },
     stServerRefused},
    {"malformed address", [](ServerTables&) { return std::string("postgresql://[::1/db"); }, stBadPath},
    {"unknown parameter", [](ServerTables& t) { return t.uri() + "&nosuchoption=1"; }, stBadPath},
};

void PrintTo(const BadServerPath& c, std::ostream* os) { *os << c.name; }

class BadServerPaths : public ::testing::TestWithParam<BadServerPath> {};

TEST_P(BadServerPaths, OpenFailsWithItsStatusAndChangesNothing)
{
    ServerTables t;
    const std::string path = GetParam().make(t);
    // Names the ordinary tables of the public schema, sorted so that two answers can be compared
    // as text.
    const char* tables = "SELECT relname FROM pg_class WHERE relkind = 'r' AND relnamespace = 'public'::regnamespace "
                         "ORDER BY relname";
    // Asked after make, so tables the case itself created or dropped do not count as a change.
    const std::string before = t.query(tables);
    {
        StoreSession s;
        BCursor cur(&s.db, path.c_str(), 0, 0);
        EXPECT_EQ(cur.status, GetParam().expected) << statusText(cur.status);
        EXPECT_EQ(s.engine.getErrorMessage(cur.status), statusText(cur.status) + "\n\n" + path);
        EXPECT_FALSE(cur.isOpen);
        EXPECT_EQ(cur.gotoNext(), stCursorNotOpen);
    }
    EXPECT_EQ(t.query(tables), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, BadServerPaths, ::testing::ValuesIn(badServerPaths), [](const auto& info) {
    // The prefix sets these cases apart from the file cases: "foreign table" becomes
    // server_foreign_table.
    std::string n = std::string("server_") + info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

}  // namespace

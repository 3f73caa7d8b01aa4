// Cursor walk against one SQL statement, a card's entries through TEL's index by card
// against the indexed query, and the cost of the cheap calls (also while another process
// writes), on tables of 100,000 and 1,000,000 cards (or the sizes given as arguments).
// Each size runs in a child process so that its peak memory is its own.
//   store_walk_bench [--tables DIR] [cards...]
// DIR keeps the sample tables for later runs (default: made afresh and removed).
#include "bench/sampletables.h"
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/cards/schema.h"
#include "tools/tables/fill.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The count the walk makes, by one statement through SQLite's C API on its own connection.
long countBySql(const std::string& path, const char* letter, double& seconds)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM CARDS WHERE substr(Surname, 1, 1) = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, letter, -1, SQLITE_STATIC);
    long n = -1;
    seconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto t = Clock::now();
        // A round that fails (a file left busy) has no time of its own.
        if (sqlite3_step(st) == SQLITE_ROW) {
            n = sqlite3_column_int64(st, 0);
            seconds = std::min(seconds, secondsSince(t));
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Counts the cards whose surname begins with letter by walking every card.
long countByWalk(BCursor& cur, const std::string& letter, bool forward, double& seconds)
{
    long n = -1;
    seconds = 1e9;
    std::vector<char> buf(schema::textBufferSize);
    for (int round = 0; round < 3; ++round) {
        const auto t = Clock::now();
        long hits = 0;
        if (forward) {
            (void)cur.gotoBegin();   // an open cursor: cannot fail
            // A failure ends the walk short, and the counts then differ from the SQL one.
            int blank = 0;
            while (cur.gotoNext() == stOk && cur.getRecord() == stOk &&
                   cur.ownRecord->getField(schema::cfSurname, buf.data(), static_cast<int>(buf.size()), blank) == stOk)
                hits += std::strncmp(buf.data(), letter.c_str(), letter.size()) == 0;
        } else {
            (void)cur.gotoEnd();   // an open cursor: cannot fail
            int blank = 0;
            while (cur.gotoPrev() == stOk && cur.getRecord() == stOk &&
                   cur.ownRecord->getField(schema::cfSurname, buf.data(), static_cast<int>(buf.size()), blank) == stOk)
                hits += std::strncmp(buf.data(), letter.c_str(), letter.size()) == 0;
        }
        seconds = std::min(seconds, secondsSince(t));
        n = hits;
    }
    return n;
}

template <typename F>
double microsEach(int times, F&& f)
{
    const auto t = Clock::now();
    for (int i = 0; i < times; ++i)
        f(i);
    return secondsSince(t) * 1e6 / times;
}

// Per-call times, in microseconds.
struct CallTimes {
    std::vector<double> us;

    double mean() const
    {
        double sum = 0;
        for (double u : us)
            sum += u;
        return us.empty() ? 0 : sum / static_cast<double>(us.size());
    }
    double median() const
    {
        std::vector<double> v = us;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    // Calls that waited for another process's lock.
    long waits() const { return std::count_if(us.begin(), us.end(), [](double u) { return u > 1000; }); }
};

// Ours and the floor's, call by call in turn, so that both meet the same moments of
// another process's writes. Which goes first changes from call to call: the second call
// for a key finds the pages the first one read in the processor's caches, and was
// 2-3 us faster for it at 1M cards.
template <typename Ours, typename Floor>
void inTurn(int times, CallTimes& ours, CallTimes& floor, Ours&& a, Floor&& b)
{
    ours.us.clear();
    floor.us.clear();
    auto timed = [](auto& f, int i, CallTimes& into) {
        const auto t = Clock::now();
        f(i);
        into.us.push_back(secondsSince(t) * 1e6);
    };
    for (int i = 0; i < times; ++i) {
        if (i % 2 == 0) {
            timed(a, i, ours);
            timed(b, i, floor);
        } else {
            timed(b, i, floor);
            timed(a, i, ours);
        }
    }
}

// The floors of the cheap calls, on a connection of its own that waits for another
// process's locks as SQLite's own busy timeout does: the single-row query with every
// column read, and the file's own change count.
class CardFloor {
public:
    explicit CardFloor(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_prepare_v2(db_, "SELECT * FROM CARDS WHERE CardNo = ?1", -1, &row_, nullptr);
        sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &version_, nullptr);
    }
    ~CardFloor()
    {
        sqlite3_finalize(row_);
        sqlite3_finalize(version_);
        sqlite3_close(db_);
    }
    CardFloor(const CardFloor&) = delete;
    CardFloor& operator=(const CardFloor&) = delete;

    bool find(std::int32_t card)
    {
        sqlite3_bind_int(row_, 1, card);
        const bool found = sqlite3_step(row_) == SQLITE_ROW;
        if (found)
            for (int c = 0; c < sqlite3_column_count(row_); ++c)
                sqlite3_column_text(row_, c);
        sqlite3_reset(row_);
        return found;
    }
    std::int64_t version()
    {
        const std::int64_t v = sqlite3_step(version_) == SQLITE_ROW ? sqlite3_column_int64(version_, 0) : -1;
        sqlite3_reset(version_);
        return v;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* row_ = nullptr;
    sqlite3_stmt* version_ = nullptr;
};

void printBeside(const char* what, const CallTimes& ours, const CallTimes& floor, const char* goal, bool waits)
{
    std::printf("  %-26s %8.2f us (median %7.2f)  sql %8.2f us (median %7.2f)  %5.2fx  (goal %s)", what, ours.mean(),
                ours.median(), floor.mean(), floor.median(), floor.mean() > 0 ? ours.mean() / floor.mean() : 0.0, goal);
    if (waits)
        std::printf("  waits > 1 ms: %ld / %ld", ours.waits(), floor.waits());
    std::printf("\n");
}

// Reads every field of the entries of each card in cards through a TEL cursor on index 1;
// returns the number of entries read.
long entriesByIndex(BCursor& tel, const std::vector<std::int32_t>& cards)
{
    long n = 0;
    BRecord key(&tel);
    std::string text;
    for (std::int32_t card : cards) {
        Retcode r = key.putField(schema::tfCardNo, card);
        if (r == stOk)
            r = tel.searchIndex(&key, searchFirst, 1);
        while (r == stOk && tel.getRecord() == stOk) {
            std::int32_t owner = 0;
            int blank = 0;
            if (tel.ownRecord->getField(schema::tfCardNo, owner, blank) != stOk || owner != card)
                break;
            for (unsigned f = schema::tfNumber; f <= schema::tfIsDefault; ++f)
                n += tel.ownRecord->getField(f, text, blank) != stOk;
            ++n;
            r = tel.gotoNext();
        }
    }
    return n;
}

// The same through one prepared, indexed statement on a connection of its own.
long entriesBySql(sqlite3* db, const std::vector<std::int32_t>& cards)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT EntryNo, CardNo, Number, Kind, Description, IsDefault FROM TEL WHERE CardNo = ?1",
                       -1, &st, nullptr);
    long n = 0;
    for (std::int32_t card : cards) {
        sqlite3_bind_int(st, 1, card);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 2; c < 6; ++c)
                sqlite3_column_text(st, c);
            ++n;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return n;
}

// Another user at work, hard: rewrites one entry after another of TEL.DB (or the cards
// of CARDS.DB), each in a transaction of its own, pausing pauseUs between them, until
// killed.
[[noreturn]] void runWriter(const std::string& path, bool tel, long cards, int pauseUs)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       tel ? "UPDATE TEL SET Description = ?1 WHERE EntryNo = 1 AND CardNo = ?2"
                           : "UPDATE CARDS SET Title = ?1 WHERE CardNo = ?2",
                       -1, &st, nullptr);
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::int32_t> pick(1, static_cast<std::int32_t>(cards));
    for (long i = 0;; ++i) {
        const std::string text = "w" + std::to_string(i % 1000);
        sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, pick(rng));
        sqlite3_step(st);
        sqlite3_reset(st);
        usleep(static_cast<useconds_t>(pauseUs));
    }
}

// The writer is this program again, started afresh: SQLite must not be used in a child
// forked from a process that has the same file open (the child shares its view of the
// file's locks).
pid_t startWriter(const std::string& path, bool tel, long cards, int pauseUs)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const std::string count = std::to_string(cards), pause = std::to_string(pauseUs);
    execl("/proc/self/exe", "store_walk_bench", "--writer", path.c_str(), tel ? "tel" : "cards", count.c_str(),
          pause.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// The writer is killed mid-write: its journal is left hot, and a read-only floor query
// on the kept tables would fail on it. A read-write read rolls it back.
void stopWriter(pid_t pid, const std::string& path)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

int fill(const std::string& dir, long cards)
{
    const std::string cardsPath = dir + "/CARDS.DB", telPath = dir + "/TEL.DB";
    if (schema::createTableFile(cardsPath, schema::Table::cards) != stOk ||
        schema::createTableFile(telPath, schema::Table::tel) != stOk) {
        std::fprintf(stderr, "cannot create the tables in %s\n", dir.c_str());
        return 1;
    }
    std::string error;
    auto t = Clock::now();
    if (fillTables(cardsPath, cards, 1, error) != stOk) {
        std::fprintf(stderr, "fill failed: %s\n", error.c_str());
        return 1;
    }
    std::printf("\n%ld cards (filled in %.1f s)\n", cards, secondsSince(t));
    return 0;
}

int runSize(const std::string& dir, long cards)
{
    const std::string cardsPath = dir + "/CARDS.DB";

    BEngine engine(bEngineShared);
    BDatabase db(&engine);
    BCursor cur(&db, cardsPath.c_str(), 0, 0);
    if (cur.status != stOk) {
        std::fprintf(stderr, "open failed: %s\n", statusText(cur.status).c_str());
        return 1;
    }
    // A letter most samples do not share, as the letter buttons would ask.
    const std::string letter = "M";
    double sqlSec = 0, fwdSec = 0, backSec = 0;
    const long bySql = countBySql(cardsPath, letter.c_str(), sqlSec);
    const long fwd = countByWalk(cur, letter, true, fwdSec);
    const long back = countByWalk(cur, letter, false, backSec);
    std::printf("  surnames on %s: sql %ld, walk forward %ld, backward %ld%s\n", letter.c_str(), bySql, fwd, back,
                bySql == fwd && fwd == back ? "" : "  (COUNTS DIFFER)");
    std::printf("  one SQL statement:        %8.1f ms  %6.3f us/card\n", sqlSec * 1e3, sqlSec * 1e6 / cards);
    std::printf("  walk forward:             %8.1f ms  %6.3f us/card  %.2fx sql (goal <= 1.5x)\n", fwdSec * 1e3,
                fwdSec * 1e6 / cards, fwdSec / sqlSec);
    std::printf("  walk backward:            %8.1f ms  %6.3f us/card  %.2fx sql (goal <= 1.5x)\n", backSec * 1e3,
                backSec * 1e6 / cards, backSec / sqlSec);

    CardFloor floor(cardsPath);
    CallTimes ours, sql;
    inTurn(20000, ours, sql, [&](int) { (void)cur.hasChanged(); }, [&](int) { floor.version(); });
    printBeside("hasChanged, no change:", ours, sql, "< 10 us", false);
    cur.getRecCount();
    std::printf("  getRecCount, no change:   %8.3f us (target < 10)\n", microsEach(20000, [&](int) { cur.getRecCount(); }));
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> pick(1, static_cast<std::int32_t>(cards));
    BRecord key(&cur);
    std::vector<std::int32_t> keys(20000);
    for (auto& k : keys)
        k = pick(rng);
    int misses = 0;
    auto search = [&](int i) {
        misses += key.putField(schema::cfCardNo, keys[static_cast<std::size_t>(i)]) != stOk ||
                  cur.searchIndex(&key, searchFirst, 1) != stOk;
    };
    auto floorSearch = [&](int i) { misses += !floor.find(keys[static_cast<std::size_t>(i)]); };
    inTurn(20000, ours, sql, search, floorSearch);
    printBeside("searchIndex, random key:", ours, sql, "< 20 us", false);
    if (misses)
        std::printf("  (MISSES)\n");
    misses = 0;
    const double stepRead = microsEach(20000, [&](int i) {
        misses += key.putField(schema::cfCardNo, keys[static_cast<std::size_t>(i)]) != stOk ||
                  cur.searchIndex(&key, searchFirst, 1) != stOk || cur.getRecord() != stOk;
    });
    std::printf("  searchIndex + getRecord:  %8.2f us%s\n", stepRead, misses ? "  (MISSES)" : "");

    // A card's entries: TEL's index by card against the indexed query.
    const std::string telPath = dir + "/TEL.DB";
    {
        BCursor tel(&db, telPath.c_str(), 1, 0);
        sqlite3* sdb = nullptr;
        sqlite3_open_v2(telPath.c_str(), &sdb, SQLITE_OPEN_READONLY, nullptr);
        std::vector<std::int32_t> some(keys.begin(), keys.begin() + 5000);
        double ours = 1e9, floor = 1e9;
        long a = 0, b = 0;
        for (int round = 0; round < 3; ++round) {
            auto t = Clock::now();
            a = entriesByIndex(tel, some);
            ours = std::min(ours, secondsSince(t));
            t = Clock::now();
            b = entriesBySql(sdb, some);
            floor = std::min(floor, secondsSince(t));
        }
        sqlite3_close(sdb);
        std::printf("  a card's entries, index 1: %7.2f us/card  sql %6.2f us  %.2fx (goal <= 2x)%s\n",
                    ours * 1e6 / some.size(), floor * 1e6 / some.size(), ours / floor, a == b ? "" : "  (COUNTS DIFFER)");
    }

    // While another process writes: TEL.DB (the cards cursor's tick sees no change), then
    // CARDS.DB itself, pausing 20 ms between commits, then 1 ms. A commit holds the file's
    // lock through its fsync, and a read that meets it waits it out, ours and the floor's
    // alike (rollback-journal mode): the means are the lock's, the medians the calls' own.
    for (auto [telWriter, pauseUs] : {std::pair{true, 1000}, {false, 20000}, {false, 1000}}) {
        const pid_t writer = startWriter(telWriter ? telPath : cardsPath, telWriter, cards, pauseUs);
        usleep(200000);
        (void)cur.refresh();
        std::printf("  another process writing %s every %5d us:\n", telWriter ? "TEL.DB" : "CARDS.DB", pauseUs);
        int changes = 0;
        inTurn(2000, ours, sql, [&](int) { changes += cur.hasChanged(); }, [&](int) { floor.version(); });
        printBeside("  hasChanged:", ours, sql, "< 10 us", true);
        misses = 0;
        inTurn(2000, ours, sql, search, floorSearch);
        stopWriter(writer, telWriter ? telPath : cardsPath);
        printBeside("  searchIndex:", ours, sql, "< 20 us", true);
        std::printf("    (%d of the 2000 ticks saw another user's change)%s\n", changes, misses ? "  (MISSES)" : "");
    }
    struct rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("  peak memory (maxrss):     %8ld KiB\n", ru.ru_maxrss);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--writer") == 0)
        runWriter(argv[2], std::strcmp(argv[3], "tel") == 0, std::atol(argv[4]), std::atoi(argv[5]));
    std::vector<long> sizes;
    std::string kept;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tables") == 0 && i + 1 < argc)
            kept = argv[++i];
        else
            sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty())
        sizes = {100000, 1000000};
    int rc = 0;
    const std::string scratch =
        (std::filesystem::temp_directory_path() / ("ringlore-bench-" + std::to_string(getpid()))).string();
    for (long n : sizes) {
        // The filler and the measurement run in processes of their own, so that the peak
        // memory printed is the store's alone.
        std::string dir = scratch;
        if (kept.empty())
            std::filesystem::create_directories(dir);
        else {
            dir = std::filesystem::path(sampleCardsTable(kept, n)).parent_path().string();
            std::printf("\n%ld cards (kept in %s)\n", n, dir.c_str());
        }
        for (bool filling : {true, false}) {
            if (filling && !kept.empty())
                continue;
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid == 0) {
                const int r = filling ? fill(dir, n) : runSize(dir, n);
                std::fflush(stdout);
                _exit(r);
            }
            int st = 0;
            waitpid(pid, &st, 0);
            rc |= WIFEXITED(st) ? WEXITSTATUS(st) : 1;
        }
        if (kept.empty())
            std::filesystem::remove_all(dir);
    }
    return rc;
}

// Clients adding cards at once on one server card file: 8 processes (or the count
// given) each add 500 cards as the card dialog does (a number drawn under the lock on
// the last card, the card and its default entry in one transaction). Prints the time,
// the adds that had to be tried again and why, and checks what the tables hold: every
// card, unique numbers, one default entry each.
//   pg_adds_bench [clients [adds]]
#include "bench/pgbench.h"
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/cards/cardsteps.h"
#include "store/cards/tablepath.h"
#include "store/cards/telno.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using store_detail::PgConnection;
using store_detail::PgStatement;

namespace {

struct Tally {
    int written = 0, retried = 0, gaveUp = 0;
    int codes[8][2] = {};   // the first few failure statuses met, with how often
};

void note(Tally& t, int code)
{
    for (auto& c : t.codes)
        if (c[0] == code || c[1] == 0) {
            c[0] = code;
            ++c[1];
            return;
        }
}

// One client: its own process, engine and session.
Tally client(const std::string& cardsPath, int id, int adds)
{
    Tally t;
    BEngine engine(bEngineShared);
    BDatabase db(&engine);
    BCursor cur(&db, cardsPath.c_str(), 0, 0);
    if (cur.status != stOk) {
        note(t, cur.status);
        t.gaveUp = adds;
        return t;
    }
    const std::string telPath = telTablePath(cardsPath);
    for (int i = 0; i < adds; ++i) {
        for (int attempt = 0;; ++attempt) {
            int failed = 0;
            const StatusCheck check = [&](int code) {
                if (code != 0 && failed == 0)
                    failed = code;
                return code == 0;
            };
            TelEntries entries;
            auto e = std::make_unique<TTelNo>();
            e->number = "555-" + std::to_string(id) + "-" + std::to_string(i);
            e->isDefault = 1;
            e->isChanged = 1;
            entries.push_back(std::move(e));
            cardsteps::CardTexts texts;
            texts[0] = "Client" + std::to_string(id);
            texts[1] = "Add" + std::to_string(i);
            texts[3] = entries[0]->number;
            std::int32_t no = 0;
            const auto r = cardsteps::writeCard(cur, cardsteps::WriteMode::add, texts, entries, db, telPath, check, no);
            if (r != cardsteps::WriteResult::nothingWritten) {
                ++t.written;
                break;
            }
            note(t, failed);
            if (attempt == 20) {
                ++t.gaveUp;
                break;
            }
            ++t.retried;
        }
    }
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const int clients = argc > 1 ? std::atoi(argv[1]) : 8;
    const int adds = argc > 2 ? std::atoi(argv[2]) : 500;
    PgServer server;
    PgConnection conn;
    const std::string uri = pgbench::setUp(server, "bench_adds", conn);
    // Key collisions roll their transaction back; the server counts those.
    const auto rollbacks = [&conn] {
        std::string n;
        PgStatement st("SELECT xact_rollback FROM pg_stat_database WHERE datname = current_database()");
        pgbench::query(conn, st, {}, [&](const std::string& s) { n = s; });
        return std::atol(n.c_str());
    };
    const long rollbacksBefore = rollbacks();
    conn.close();   // no connection crosses the forks

    std::vector<std::pair<pid_t, int>> children;
    const auto t0 = std::chrono::steady_clock::now();
    for (int id = 0; id < clients; ++id) {
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const Tally t = client(uri, id, adds);
            const bool sent = write(fds[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t);
            _exit(sent ? 0 : 1);   // never the parent's destructors: the server is the parent's
        }
        close(fds[1]);
        children.emplace_back(pid, fds[0]);
    }
    Tally all;
    std::map<int, int> codes;
    for (auto [pid, fd] : children) {
        Tally t;
        if (read(fd, &t, sizeof t) != static_cast<ssize_t>(sizeof t))
            std::fprintf(stderr, "client %d sent no tally\n", static_cast<int>(pid));
        close(fd);
        waitpid(pid, nullptr, 0);
        all.written += t.written;
        all.retried += t.retried;
        all.gaveUp += t.gaveUp;
        for (auto& c : t.codes)
            if (c[1])
                codes[c[0]] += c[1];
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    if (conn.open(uri) != stOk) {
        std::fprintf(stderr, "%s\n", conn.lastMessage().c_str());
        return 1;
    }
    std::string cards, distinct, defaults;
    PgStatement count("SELECT count(*)::text || ' ' || count(DISTINCT \"CardNo\")::text FROM cards");
    pgbench::query(conn, count, {}, [&](const std::string& s) { cards = s; });
    PgStatement oneDefault("SELECT count(*) FROM cards c WHERE (SELECT count(*) FROM tel t "
                           "WHERE t.\"CardNo\" = c.\"CardNo\" AND t.\"IsDefault\" = 'Y') <> 1");
    pgbench::query(conn, oneDefault, {}, [&](const std::string& s) { defaults = s; });
    const long expected = static_cast<long>(clients) * adds;
    std::printf("%d clients x %d adds at once on the server: %.2f s (%.0f adds/s)\n", clients, adds, seconds,
                all.written / seconds);
    std::printf("  written %d of %ld; transactions taken back on the server (collisions) %ld; adds tried again by "
                "the caller %d, given up %d\n",
                all.written, expected, rollbacks() - rollbacksBefore, all.retried, all.gaveUp);
    for (auto [code, n] : codes)
        std::printf("  failures with status %d (%s): %d\n", code, statusText(code).c_str(), n);
    std::printf("  cards and distinct numbers in the table: %s (want %ld %ld); cards without exactly one default: %s\n",
                cards.c_str(), expected, expected, defaults.c_str());
    const bool whole = cards == std::to_string(expected) + " " + std::to_string(expected) && defaults == "0";
    std::printf("  %s\n", whole ? "nothing lost" : "LOST OR DOUBLED CARDS");
    return whole ? 0 : 1;
}

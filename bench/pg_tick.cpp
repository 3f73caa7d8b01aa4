// The once-a-second change check on the server: what the client pays when nothing
// changed (it reads its socket, no round trip), beside one prepared `SELECT 1` round
// trip as the floor of any asking, and how soon another client's commit is seen.
// Starts a throwaway server, or uses the one RINGLORE_PG_CONNINFO names.
#include "store/engine/pg/pgconnection.h"
#include "store/engine/pg/pgschema.h"
#include "tests/support/pgserver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using store_detail::PgConnection;
using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

namespace {

using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

}  // namespace

int main()
{
    PgServer server;
    std::string conninfo;
    if (const char* given = std::getenv("RINGLORE_PG_CONNINFO")) {
        conninfo = given;
    } else {
        std::string error;
        if (!server.start(error)) {
            std::fprintf(stderr, "pg_tick_bench: %s\n", error.c_str());
            return 1;
        }
        conninfo = server.conninfo();
    }
    PgConnection me, other;
    if (me.open(conninfo) != stOk || other.open(conninfo) != stOk) {
        std::fprintf(stderr, "pg_tick_bench: %s%s\n", me.lastMessage().c_str(), other.lastMessage().c_str());
        return 1;
    }
    const std::string cards = "bench_tick_cards", tel = "bench_tick_tel";
    (void)me.exec("DROP TABLE IF EXISTS bench_tick_cards, bench_tick_tel");
    if (store_detail::pgCreateTables(me, cards, tel) != stOk || me.listen(cards) != stOk) {
        std::fprintf(stderr, "pg_tick_bench: %s\n", me.lastMessage().c_str());
        return 1;
    }

    constexpr int ticks = 1000000;
    bool changed = false;
    long seen = 0;
    auto t = Clock::now();
    for (int i = 0; i < ticks; ++i) {
        if (me.hasChanged(cards, changed) != stOk)
            return 1;
        seen += changed;
    }
    const double tick = microsSince(t) / ticks;

    constexpr int trips = 20000;
    PgStatement one("SELECT 1");
    PgResult r;
    t = Clock::now();
    for (int i = 0; i < trips; ++i)
        if (one.run(me, PgParams{}, r) != stOk)
            return 1;
    const double trip = microsSince(t) / trips;

    // Another client's commit, until this one is told of it.
    PgStatement add("INSERT INTO bench_tick_cards (\"CardNo\") VALUES ($1)");
    double latency = 0;
    constexpr int commits = 50;
    for (int i = 0; i < commits; ++i) {
        PgParams p;
        p.integer(i + 1);
        t = Clock::now();
        if (add.run(other, p, r) != stOk)
            return 1;
        do {
            if (me.hasChanged(cards, changed) != stOk)
                return 1;
        } while (!changed);
        latency += microsSince(t);
    }
    (void)me.exec("DROP TABLE bench_tick_cards, bench_tick_tel");

    std::printf("no-change tick (hasChanged)     %8.3f us   floor SELECT 1 round trip %8.2f us   ratio %.4f%s\n",
                tick, trip, tick / trip, seen ? "   (changes seen during the run!)" : "");
    std::printf("another client's commit seen    %8.1f us   after its INSERT began (mean of %d)\n", latency / commits,
                commits);
    return 0;
}

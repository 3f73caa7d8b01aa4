// The store on the server at 100,000 cards (or the count given): the walks both ways,
// searchIndex, the no-change tick, the telephone directory's fill and the find dialog's
// count, each beside one query through libpq that gives the same answer, in the same run,
// over rounds in which the two take turns at going first (best, median and worst ratio).
//   pg_store_bench [cards]
#include "bench/pgbench.h"
#include "search/findcount.h"
#include "search/telbookdialog.h"
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/cards/cardsteps.h"
#include "store/cards/schema.h"
#include "store/cards/tablepath.h"
#include "store/cards/telno.h"
#include "winkit/listbox.h"
#include "winkit/scriptedplatform.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using store_detail::PgConnection;
using store_detail::PgStatement;
using pgbench::compare;
using pgbench::report;

namespace {

bool quietCheck(int code)
{
    if (code == stOk || code == stRecordDeleted)
        return true;
    std::fprintf(stderr, "store status %d: %s\n", code, statusText(code).c_str());
    return false;
}

// Counts the cards whose surname begins with S by reading every card through the cursor.
long walkCount(BCursor& cur, bool forward)
{
    long hits = 0;
    char buf[schema::textBufferSize];
    int blank = 0;
    forward ? (void)cur.gotoBegin() : (void)cur.gotoEnd();   // an open cursor: cannot fail
    while ((forward ? cur.gotoNext() : cur.gotoPrev()) == stOk && cur.getRecord() == stOk &&
           cur.ownRecord->getField(schema::cfSurname, buf, sizeof buf, blank) == stOk)
        hits += buf[0] == 'S';
    return hits;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    wk::ScriptedPlatform platform;   // modal runs end at once

    const long cards = argc > 1 ? std::atol(argv[1]) : 100000;
    PgServer server;
    PgConnection floor;
    const std::string uri = pgbench::setUp(server, "bench_store", floor);
    auto t0 = std::chrono::steady_clock::now();
    pgbench::fill(floor, cards);
    std::printf("%ld cards on the server (filled in %.1f s)\n", cards,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

    BEngine engine(bEngineShared);
    BDatabase database(&engine);
    const std::string cardsPath = uri, telPath = telTablePath(cardsPath);
    BCursor cur(&database, cardsPath.c_str(), 0, 0);
    if (cur.status != stOk) {
        std::fprintf(stderr, "cannot open %s: %s\n", cardsPath.c_str(), statusText(cur.status).c_str());
        return 1;
    }
    const int rounds = 7;

    // The walks: every card read, and the floor reads every card's surname in key order.
    for (bool forward : {true, false}) {
        long ours = 0, theirs = 0;
        PgStatement all(std::string("SELECT \"Surname\" FROM cards ORDER BY \"CardNo\"") + (forward ? "" : " DESC"));
        const auto r = compare(
            rounds, 1, [&] { ours = walkCount(cur, forward); },
            [&] {
                theirs = 0;
                pgbench::query(floor, all, {}, [&](const std::string& s) { theirs += !s.empty() && s[0] == 'S'; });
            });
        report(forward ? "walk forward, every card" : "walk backward, every card", r, std::to_string(ours),
               std::to_string(theirs));
    }

    // searchIndex on the card number, 2000 keys spread over the table (mean per search).
    {
        std::mt19937 rng(7);
        std::vector<std::int32_t> keys(2000);
        for (auto& k : keys)
            k = static_cast<std::int32_t>(1 + rng() % static_cast<unsigned>(cards));
        long ours = 0, theirs = 0;
        BRecord key(&cur);
        PgStatement one("SELECT \"CardNo\" FROM cards WHERE \"CardNo\" = $1");
        const auto r = compare(
            rounds, 1,
            [&] {
                ours = 0;
                for (auto k : keys) {
                    (void)key.putField(schema::cfCardNo, k);   // a number into the key field: cannot fail
                    ours += cur.searchIndex(&key, searchFirst, 1) == stOk && cur.getRecord() == stOk;
                }
            },
            [&] {
                theirs = 0;
                for (auto k : keys)
                    pgbench::query(floor, one, {std::to_string(k)}, [&](const std::string&) { ++theirs; });
            });
        report("searchIndex on CardNo (mean)", r, std::to_string(ours), std::to_string(theirs),
               static_cast<double>(keys.size()));
    }

    // The tick when nothing changed, beside the cheapest question the server can be asked.
    {
        const int ticks = 200000, trips = 2000;
        long changed = 0;
        PgStatement ping("SELECT 1");
        // Per call, so that the ratio compares one tick with one round trip.
        const auto r = compare(
            5, 1,
            [&] {
                for (int i = 0; i < ticks; ++i)
                    changed += cur.hasChanged();
            },
            [&] {
                for (int i = 0; i < trips; ++i)
                    pgbench::query(floor, ping, {}, [](const std::string&) {});
            });
        const double perTick = 1000.0 / ticks, perTrip = 1000.0 / trips, scale = perTick / perTrip;
        std::printf("  %-34s %9.4f us (median %9.4f)  libpq %9.4f us (median %9.4f)  ratio best %6.4f median %6.4f  "
                    "(SELECT 1 round trip)%s\n",
                    "no-change tick (mean)", r.oursBest * perTick, r.oursMedian * perTick, r.floorBest * perTrip,
                    r.floorMedian * perTrip, r.ratioBest * scale, r.ratioMedian * scale,
                    changed ? "  CHANGES SEEN" : "");
    }

    // The telephone directory of one card: the dialog's fill against the entries' query.
    {
        const std::int32_t cardNo = static_cast<std::int32_t>(cards / 2 - (cards / 2) % 3 + 2);   // three entries
        std::string listed, theirs;
        PgStatement entries("SELECT \"Number\" FROM tel WHERE \"CardNo\" = $1 ORDER BY \"EntryNo\"");
        const auto floorRead = [&] {
            long n = 0;
            pgbench::query(floor, entries, {std::to_string(cardNo)}, [&](const std::string&) { ++n; });
            theirs = std::to_string(n);
        };
        const auto r = compare(
            rounds, 20,
            [&] {
                TTelBookDialog dialog(nullptr, "TELBOOK_DLG", &engine, &database, telPath, cardNo);
                dialog.execute();
                listed = std::to_string(dialog.listBox(TTelBookDialog::idList)->count());
            },
            floorRead);
        report("telephone directory dialog fill", r, listed, theirs);
        std::string read;
        const auto q = compare(
            rounds, 20,
            [&] {
                TelEntries entries;
                (void)cardsteps::readEntries(database, telPath, cardNo, entries, quietCheck);
                read = std::to_string(entries.size());
            },
            floorRead);
        report("  of which the entries' read", q, read, theirs);
    }

    // The find dialog's count: surname contains "er", and browse all.
    for (bool browseAll : {false, true}) {
        TSearchSpec q;
        q.fieldNo = schema::cfSurname;
        q.matchKind = Contains;
        q.example = "er";
        q.browseAll = browseAll;
        std::int32_t ours = 0;
        std::string theirs;
        PgStatement count(browseAll ? "SELECT count(*) FROM cards"
                                    : "SELECT count(*) FROM cards WHERE strpos(lower(coalesce(\"Surname\", '')), 'er') > 0");
        const auto r = compare(
            5, 1,
            [&] {
                ours = 0;
                quietCheck(cur.gotoBegin());
                countMatchingCards(cur, q, quietCheck, ours);
            },
            [&] { pgbench::query(floor, count, {}, [&](const std::string& s) { theirs = s; }); });
        report(browseAll ? "find count, browse all" : "find count, surname contains 'er'", r, std::to_string(ours),
               theirs);
    }
    return 0;
}

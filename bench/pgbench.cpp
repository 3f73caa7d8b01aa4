/*
 * Prepares PostgreSQL tables for a benchmark, times two pieces of work against each other and
 * prints the figures. A run starts with setUp, which leaves a connection open on new cards and tel
 * tables, and fill then loads them through that connection. compare times both sides through
 * bestMs, and report prints the Rounds it returns. Errors from the server end the process through
 * fail, so callers get no status to check.
 */
#include "bench/pgbench.h"

#include "store/engine/pg/pgschema.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using store_detail::PgConnection;
using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

namespace pgbench {

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

}  // namespace

// With RINGLORE_PG_URI set, dbname is ignored and no database is made; the cards and tel tables
// already in the named database are dropped. Otherwise dbname goes unquoted into CREATE DATABASE,
// so it must be a plain lower-case identifier: PostgreSQL folds unquoted names to lower case,
// while the URI keeps the spelling given.
std::string setUp(PgServer& server, const std::string& dbname, PgConnection& conn)
{
    std::string admin, uri;
    if (const char* given = std::getenv("RINGLORE_PG_URI")) {
        uri = admin = given;
    } else {
        std::string error;
        if (!server.start(error))
            fail("cannot start the throwaway server: " + error);
        admin = server.conninfo();
        uri = server.uri(dbname);
        PgConnection a;
        if (a.open(admin) != stOk || a.exec("CREATE DATABASE " + dbname) != stOk)
            fail("cannot make the database: " + a.lastMessage());
    }
    if (conn.open(uri) != stOk)
        fail("cannot reach the database: " + conn.lastMessage());
    (void)conn.exec("DROP TABLE IF EXISTS cards, tel");
    if (store_detail::pgCreateTables(conn, "cards", "tel") != stOk)
        fail("cannot make the tables: " + conn.lastMessage());
    return uri;
}

void fill(PgConnection& conn, long count)
{
    const std::string n = std::to_string(count);
    const char* firsts = "ARRAY['Anna','Bob','Cy','Dora','Emil','Fay','Gus','Hana','Ivo','Jan','Kim','Lea','Max','Nina']";
    const char* surnames = "ARRAY['Smith','Stone','Young','Baker','Miller','Parker','Hunter','Carter','Meyer','Weber',"
                           "'Schulz','Fischer','Novak','Dvorak','Svoboda','Kowalski','Rossi','Ferrari','Garcia','Lopez',"
                           "'Martin','Bernard','Dubois','Moreau','Olsen','Hansen','Berg','Lind','Quist','Ortega']";
    // PostgreSQL arrays count from 1, hence the 1 + before each remainder, and the divisors 14 and
    // 30 must match the array lengths or some names come out NULL. Card 1 becomes Bob Ortega1
    // (7919 % 30 is 29, so item 30) in City 1, with no company or note and 1 + 1 % 3 = 2 entries.
    // ANALYZE then gives the planner figures for the new rows.
    const std::string sql =
        "BEGIN;"
        "INSERT INTO cards (\"CardNo\", \"FirstName\", \"Surname\", \"Company\", \"City\", \"Notes\") "
        "SELECT g, (" + std::string(firsts) + ")[1 + g % 14], (" + surnames + ")[1 + (g * 7919) % 30] || (g % 97)::text, "
        "CASE WHEN g % 5 = 0 THEN 'Firm ' || (g % 113)::text END, 'City ' || (g % 211)::text, "
        "CASE WHEN g % 3 = 0 THEN 'note ' || g::text END FROM generate_series(1, " + n + ") g;"
        "INSERT INTO tel (\"EntryNo\", \"CardNo\", \"Number\", \"Kind\", \"IsDefault\") "
        "SELECT e, g, '555-' || g::text || '-' || e::text, 'v', CASE WHEN e = 1 THEN 'Y' ELSE 'N' END "
        "FROM generate_series(1, " + n + ") g, LATERAL generate_series(1, 1 + g % 3) e;"
        "COMMIT; ANALYZE cards; ANALYZE tel;";
    if (conn.exec(sql) != stOk)
        fail("cannot fill the tables: " + conn.lastMessage());
}

double bestMs(int runs, const std::function<void()>& work)
{
    // Larger than any real time, so the first run replaces it; with runs at 0 it would be returned
    // as it stands.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// rounds must be at least 1, since the smallest and largest elements are read from the vectors
// without an empty check.
Rounds compare(int rounds, int runs, const std::function<void()>& ours, const std::function<void()>& floor)
{
    std::vector<double> a, b, ratios;
    for (int i = 0; i < rounds; ++i) {
        double x = 0, y = 0;
        if (i % 2 == 0) {
            x = bestMs(runs, ours);
            y = bestMs(runs, floor);
        } else {
            y = bestMs(runs, floor);
            x = bestMs(runs, ours);
        }
        a.push_back(x);
        b.push_back(y);
        // Dividing within the round compares two times taken close together, so a slow spell on
        // the machine tends to touch both.
        ratios.push_back(y > 0 ? x / y : 0);
    }
    // Takes a copy because sorting must not reorder the caller's rounds. An even count averages
    // the middle two: 1, 2, 3, 4 gives 2.5.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    Rounds r;
    r.oursBest = *std::min_element(a.begin(), a.end());
    r.floorBest = *std::min_element(b.begin(), b.end());
    r.oursMedian = median(a);
    r.floorMedian = median(b);
    // The smallest ratio of a single round, not oursBest over floorBest: rounds of 10/5 and 8/2
    // give 2 here, though the best times divide to 4.
    r.ratioBest = *std::min_element(ratios.begin(), ratios.end());
    r.ratioWorst = *std::max_element(ratios.begin(), ratios.end());
    r.ratioMedian = median(ratios);
    return r;
}

void report(const char* what, const Rounds& r, const std::string& ours, const std::string& floor, double per)
{
    std::printf("  %-34s %9.4f ms (median %9.4f)  libpq %9.4f ms (median %9.4f)  ratio best %5.2f median %5.2f "
                "worst %5.2f  %s\n",
                what, r.oursBest / per, r.oursMedian / per, r.floorBest / per, r.floorMedian / per, r.ratioBest,
                r.ratioMedian, r.ratioWorst,
                ours == floor ? ("answer " + ours).c_str() : ("MISMATCH ours " + ours + " libpq " + floor).c_str());
}

void query(PgConnection& conn, PgStatement& st, const std::vector<std::string>& params,
           const std::function<void(const std::string&)>& onRow)
{
    PgParams p;
    for (const auto& v : params)
        p.text(v);
    PgResult r;
    if (st.run(conn, p, r) != stOk)
        fail("query failed: " + conn.lastMessage());
    // One string is reused for the rows, so onRow must copy a value it wants to keep.
    std::string v;
    for (int i = 0; i < r.rows(); ++i) {
        r.textAt(i, 0, v);
        onRow(v);
    }
}

}  // namespace pgbench

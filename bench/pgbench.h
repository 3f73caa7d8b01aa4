// Shared by the server benchmarks: a throwaway server (or the one RINGLORE_PG_URI names,
// a URI to which `&table=...` can be added), a fresh database on it, sample cards put in
// by SQL, floors timed through libpq, and the figures printed beside them.
#pragma once

#include "store/engine/pg/pgconnection.h"
#include "tests/support/pgserver.h"

#include <functional>
#include <string>
#include <vector>

namespace pgbench {

// Starts the server (unless RINGLORE_PG_URI is set) and makes the database dbname in
// it with the two tables; exits with a message when it cannot. Returns the database's
// URI; conn is left open on it.
std::string setUp(PgServer& server, const std::string& dbname, store_detail::PgConnection& conn);

// Adds cards 1..count with sample names (fixed, not random) and 1..3 entries each, the
// first the default.
void fill(store_detail::PgConnection& conn, long count);

// Best of runs, in milliseconds.
double bestMs(int runs, const std::function<void()>& work);

// Ours beside the floor over several rounds, each the best of runs of either. The two
// take turns at going first, so that neither always meets a warm or a cold server, and
// a loaded machine shows as a spread of the rounds' ratios rather than one figure.
struct Rounds {
    double oursBest = 0, oursMedian = 0, floorBest = 0, floorMedian = 0;
    double ratioBest = 0, ratioMedian = 0, ratioWorst = 0;
};
Rounds compare(int rounds, int runs, const std::function<void()>& ours, const std::function<void()>& floor);

// One line: ours beside the floor (milliseconds, each divided by per), the rounds'
// ratios, and whether the answers agree.
void report(const char* what, const Rounds& r, const std::string& ours, const std::string& floor, double per = 1);

// Runs sql with text parameters on conn and hands each row's first column to onRow;
// exits with the server's message on failure.
void query(store_detail::PgConnection& conn, store_detail::PgStatement& st, const std::vector<std::string>& params,
           const std::function<void(const std::string&)>& onRow);

}  // namespace pgbench

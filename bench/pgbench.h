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

// One line: ours beside the floor, their ratio, and whether the answers agree.
void report(const char* what, double oursMs, double floorMs, const std::string& ours, const std::string& floor);

// Runs sql with text parameters on conn and hands each row's first column to onRow;
// exits with the server's message on failure.
void query(store_detail::PgConnection& conn, store_detail::PgStatement& st, const std::vector<std::string>& params,
           const std::function<void(const std::string&)>& onRow);

}  // namespace pgbench

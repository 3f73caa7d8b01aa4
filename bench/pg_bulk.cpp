// The table tool's bulk path on the server: loading 100k sample cards with their entries
// through the bulk loader, beside the server copying the same rows from table to table
// (INSERT ... SELECT, no client at all) as its floor; and reading them back in key order
// through the bulk reader, beside one SELECT per table through libpq, its values read.
// Starts a throwaway server, or uses the database RINGLORE_PG_URI names.
#include "store/engine/pg/pgbulkload.h"
#include "store/engine/pg/pgbulkpath.h"
#include "store/engine/pg/pgbulkread.h"
#include "store/engine/pg/pgconnection.h"
#include "store/engine/pg/pgschema.h"
#include "tests/support/pgserver.h"
#include "tools/tables/sampledata.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using store_detail::PgConnection;
using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int fail(const std::string& what)
{
    std::fprintf(stderr, "pg_bulk_bench: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main()
{
    PgServer server;
    std::string uri;
    if (const char* given = std::getenv("RINGLORE_PG_URI")) {
        uri = given;
    } else {
        std::string error;
        if (!server.start(error))
            return fail(error);
        uri = server.uri();
    }
    PgConnection conn;
    if (conn.open(uri) != stOk)
        return fail(conn.lastMessage());
    (void)conn.exec("DROP TABLE IF EXISTS bench_bulk, bench_bulk_tel, bench_floor, bench_floor_tel");
    if (store_detail::pgCreateTables(conn, "bench_bulk", "bench_bulk_tel") != stOk ||
        store_detail::pgCreateTables(conn, "bench_floor", "bench_floor_tel") != stOk)
        return fail(conn.lastMessage());

    constexpr std::int32_t cards = 100000;
    SampleCards samples(1);
    std::vector<bulkload::CardValues> cardRows;
    std::vector<bulkload::TelValues> telRows, tels;
    bulkload::CardValues card;
    for (std::int32_t no = 1; no <= cards; ++no) {
        samples.next(no, card, tels);
        cardRows.push_back(card);
        telRows.insert(telRows.end(), tels.begin(), tels.end());
    }

    const std::string cardsPath = uri + (uri.find('?') == std::string::npos ? "?" : "&") + "table=bench_bulk";
    const std::string telPath = store_detail::pgTelPath(cardsPath);
    auto t = Clock::now();
    {
        bulkload::PgBulkLoader loader;
        if (loader.begin(cardsPath, telPath) != stOk || loader.addCards(cardRows) != stOk ||
            loader.addTels(telRows) != stOk || loader.commit() != stOk)
            return fail(loader.detail());
    }
    const double load = secondsSince(t);
    t = Clock::now();
    if (conn.exec("BEGIN; INSERT INTO bench_floor SELECT * FROM bench_bulk; "
                  "INSERT INTO bench_floor_tel SELECT * FROM bench_bulk_tel; COMMIT") != stOk)
        return fail(conn.lastMessage());
    const double loadFloor = secondsSince(t);

    // The first reading of rows just written also marks them seen by every later reader
    // (hint bits): done once before either timing, so that neither pays it.
    (void)conn.exec("SELECT count(*) FROM bench_bulk; SELECT count(*) FROM bench_bulk_tel");
    long rows = 0;
    t = Clock::now();
    {
        bulkload::PgBulkReader reader;
        const auto count = [&](const bulkload::StoredRow&) { return ++rows > 0; };
        if (reader.begin(cardsPath, telPath) != stOk || reader.readCardRows(count) != stOk ||
            reader.readTelRows(count) != stOk)
            return fail(reader.detail());
    }
    const double read = secondsSince(t);
    long floorRows = 0;
    t = Clock::now();
    for (const auto& [sql, columns] : {std::pair{"SELECT * FROM bench_bulk ORDER BY \"CardNo\"", 12},
                                       std::pair{"SELECT * FROM bench_bulk_tel ORDER BY \"EntryNo\", \"CardNo\"", 6}}) {
        PgStatement st(sql);
        PgResult r;
        if (st.run(conn, PgParams{}, r) != stOk)
            return fail(conn.lastMessage());
        floorRows += r.rows();
        // The values handed over, as the reader hands them over.
        std::string value;
        for (int row = 0; row < r.rows(); ++row)
            for (int column = 0; column < columns; ++column)
                r.textAt(row, column, value);
    }
    const double readFloor = secondsSince(t);
    (void)conn.exec("DROP TABLE bench_bulk, bench_bulk_tel, bench_floor, bench_floor_tel");

    std::printf("load %d cards, %zu entries      %7.3f s   floor INSERT ... SELECT on the server %7.3f s   ratio %.2f\n",
                cards, telRows.size(), load, loadFloor, load / loadFloor);
    std::printf("read them in key order (%ld rows) %7.3f s   floor one SELECT per table, values read %7.3f s   ratio %.2f%s\n",
                rows, read, readFloor, read / readFloor, rows == floorRows ? "" : "   (row counts differ!)");
    return 0;
}

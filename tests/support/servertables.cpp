/*
 * Gives each ServerTables object a database of its own on one test server shared by the whole
 * process. testServer() starts that server on first use, and an admin session creates and drops
 * the databases. Test SQL passes through serverSql(), which quotes table and column names for
 * PostgreSQL, and runs on the session that other() returns. serverStarts links the parts across a
 * restart: other() compares it with startedIn_ and reopens a session that belongs to an earlier
 * start.
 */
#include "tests/support/servertables.h"

#include "store/cards/tablelayout.h"
#include "store/engine/pg/pgschema.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <array>
#include <atomic>
#include <cctype>
#include <memory>
#include <set>

using store_detail::PgConnection;
using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

namespace {

const char* const cardsTable = "cards";
const char* const telTable = "tel";

// The admin session that makes and drops the test databases.
PgConnection& adminConnection()
{
    // First used inside testServer(), after its static server pointer exists, so at program exit
    // this session is destroyed before the server is.
    static PgConnection conn;
    return conn;
}

// Counts the server's starts, so that a session knows it was opened on an earlier one.
int serverStarts = 0;

void bindText(PgParams& p, const std::string& s)
{
    // An empty string is stored as NULL, so rows added by addCards() and addTels() hold no empty
    // texts.
    if (s.empty())
        p.null();
    else
        p.text(s);
}

}  // namespace

PgServer* testServer(std::string& error)
{
    static std::unique_ptr<PgServer> server;
    static std::string failure;
    // The start is tried once per process. A failure is kept, and later calls return null with the
    // same reason instead of trying again.
    if (!server && failure.empty()) {
        // Held locally until the admin session is open; if that fails, its destructor stops the
        // server and removes the directory.
        auto s = std::make_unique<PgServer>();
        if (!s->start(failure) && failure.empty())
            failure = "the server did not start";
        else if (failure.empty() && adminConnection().open(s->conninfo()) != stOk)
            failure = "cannot reach the test server: " + adminConnection().lastMessage();
        if (failure.empty())
            server = std::move(s);
    }
    error = failure;
    return server.get();
}

bool stopTestServer(std::string& error)
{
    PgServer* server = testServer(error);
    // The PgServer object stays in place, so testServer() still returns it while the server is
    // down and startTestServerAgain() can use it.
    return server && server->shutDown(error);
}

bool startTestServerAgain(std::string& error)
{
    PgServer* server = testServer(error);
    if (!server || !server->startAgain(error))
        return false;
    // Counted before the admin session reconnects, so that other() renews its session even if that
    // reconnect fails.
    ++serverStarts;
    if (adminConnection().open(server->conninfo()) != stOk) {
        error = "cannot reach the restarted test server: " + adminConnection().lastMessage();
        return false;
    }
    return true;
}

ServerTables::ServerTables(bool create)
{
    static std::atomic<int> made{0};
    std::string error;
    PgServer* server = testServer(error);
    if (!server) {
        ADD_FAILURE() << error;
        return;
    }
    // Numbers run from cards1 upwards. They need to be unique only within this process, because
    // the server is private to it. The name must be set before uri() is used below.
    database = "cards" + std::to_string(++made);
    // A file copy of the template is several times quicker than the logged copy.
    if (adminConnection().exec("CREATE DATABASE " + database + " STRATEGY = FILE_COPY") != stOk) {
        ADD_FAILURE() << adminConnection().lastMessage();
        return;
    }
    cardsPath = uri();
    // uri() already has a query part, so the table name is appended as one more parameter with
    // "&".
    telPath = uri() + "&table=" + telTable;
    startedIn_ = serverStarts;
    if (conn_.open(server->conninfo(database)) != stOk) {
        ADD_FAILURE() << conn_.lastMessage();
        return;
    }
    // Without create the database stays empty, with neither table in it.
    if (create) {
        EXPECT_EQ(store_detail::pgCreateTables(conn_, cardsTable, telTable), stOk) << conn_.lastMessage();
    }
}

ServerTables::~ServerTables()
{
    // The own session goes first; FORCE then ends sessions that others still have open, which
    // would otherwise make the DROP fail. It runs on the admin session because a database cannot
    // be dropped from a session connected to it.
    conn_.close();
    if (!database.empty())
        (void)adminConnection().exec("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
}

PgConnection& ServerTables::other() const
{
    std::string error;
    PgServer* server = testServer(error);
    if (server && startedIn_ != serverStarts) {
        // Noted before the attempt, so that a failed reopening is reported once and not again on
        // each later call.
        startedIn_ = serverStarts;
        if (conn_.open(server->conninfo(database)) != stOk)
            ADD_FAILURE() << conn_.lastMessage();
    }
    return conn_;
}

std::string ServerTables::uri() const
{
    std::string error;
    PgServer* server = testServer(error);
    return server ? server->uri(database) : std::string();
}

std::string ServerTables::serverSql(const std::string& sql) const
{
    // Built once from the table layouts, so a column added there is quoted here without further
    // change.
    static const std::set<std::string> columns = [] {
        std::set<std::string> names;
        for (auto table : {schema::Table::cards, schema::Table::tel})
            for (const auto& c : store_detail::layoutOf(table))
                names.insert(c.name);
        return names;
    }();
    // PostgreSQL folds unquoted names to lower case, so mixed-case columns must be quoted. The
    // match is exact in case: SELECT * FROM TEL WHERE CardNo = 5 has TEL replaced by "tel" and
    // CardNo put in quotes, while a lower-case tel passes unchanged.
    std::string out, word;
    const auto flush = [&] {
        if (word == "CARDS")
            out += std::string("\"") + cardsTable + "\"";
        else if (word == "TEL")
            out += std::string("\"") + telTable + "\"";
        else if (columns.count(word))
            out += "\"" + word + "\"";
        else
            out += word;
        word.clear();
    };
    // Text inside single quotes is copied untouched, so the value 'TEL' stays as it is. A doubled
    // quote closes and at once reopens the string, which leaves the state right.
    bool quoted = false;
    for (char c : sql) {
        if (quoted) {
            out += c;
            quoted = c != '\'';
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
        } else {
            flush();
            out += c;
            quoted = c == '\'';
        }
    }
    // The last word has no character after it to trigger the flush; without this call a statement
    // ending in a name would lose it.
    flush();
    return out;
}

void ServerTables::exec(const std::string& sql)
{
    EXPECT_EQ(other().exec(serverSql(sql)), stOk) << other().lastMessage() << "\n" << serverSql(sql);
}

// Adds no test failure of its own when the statement is refused, for tests that expect a refusal.
bool ServerTables::tryExec(const std::string& sql) { return other().exec(serverSql(sql)) == stOk; }

std::string ServerTables::query(const std::string& sql)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(other().raw(), serverSql(sql).c_str()), &PQclear);
    // Only statements that return rows pass; a plain UPDATE or DELETE has a different result
    // status and fails the test here.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << PQresultErrorMessage(r.get()) << serverSql(sql);
        return {};
    }
    std::string out;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        // Columns are joined by "|" and each row ends in a newline, so two rows might read
        // "1|Ann\n2|NULL\n". NULL is spelled out to tell it from an empty string.
        for (int col = 0; col < PQnfields(r.get()); ++col)
            out += (col ? "|" : "") + std::string(PQgetisnull(r.get(), row, col) ? "NULL" : PQgetvalue(r.get(), row, col));
        out += "\n";
    }
    return out;
}

void ServerTables::addCards(const std::vector<CardRow>& rows)
{
    // One transaction for the whole list saves a commit per row. If an insert fails, the server
    // refuses the rest and turns the COMMIT into a rollback, so none of the rows stay.
    ASSERT_EQ(other().exec("BEGIN"), stOk) << other().lastMessage();
    PgStatement insert(serverSql("INSERT INTO CARDS VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12)"));
    for (const auto& r : rows) {
        PgParams p;
        p.integer(r.cardNo);
        // The INSERT names no columns, so this order must be the table's own: the card number is
        // $1, firstName $2, and so on to title as $12.
        for (const std::string* f : {&r.firstName, &r.surname, &r.company, &r.tel, &r.address, &r.city, &r.province,
                                     &r.postalCode, &r.country, &r.notes, &r.title})
            bindText(p, *f);
        PgResult res;
        EXPECT_EQ(insert.run(other(), p, res), stOk) << other().lastMessage();
    }
    EXPECT_EQ(other().exec("COMMIT"), stOk) << other().lastMessage();
}

void ServerTables::addTels(const std::vector<TelRow>& rows)
{
    ASSERT_EQ(other().exec("BEGIN"), stOk) << other().lastMessage();
    PgStatement insert(serverSql("INSERT INTO TEL VALUES ($1,$2,$3,$4,$5,$6)"));
    for (const auto& r : rows) {
        PgParams p;
        p.integer(r.entryNo);
        p.integer(r.cardNo);
        bindText(p, r.number);
        bindText(p, r.kind);
        bindText(p, r.description);
        bindText(p, r.isDefault);
        PgResult res;
        EXPECT_EQ(insert.run(other(), p, res), stOk) << other().lastMessage();
    }
    EXPECT_EQ(other().exec("COMMIT"), stOk) << other().lastMessage();
}

bool ServerTables::selectAll(const std::string& sql, PgResult& r) const
{
    PgStatement select(serverSql(sql));
    // The result is handed back through r, and a failure is already recorded as a test failure, so
    // callers simply return an empty list.
    const bool ok = select.run(other(), PgParams{}, r) == stOk;
    if (!ok)
        ADD_FAILURE() << other().lastMessage();
    return ok;
}

std::vector<CardRow> ServerTables::cards() const
{
    std::vector<CardRow> out;
    PgResult r;
    if (!selectAll("SELECT * FROM CARDS ORDER BY CardNo", r))
        return out;
    for (int i = 0; i < r.rows(); ++i) {
        CardRow row;
        row.cardNo = static_cast<std::int32_t>(r.intAt(i, 0));
        // Same order as in addCards(). Column 0 is the card number, so f[k] takes column k + 1:
        // firstName comes from column 1 and title from column 11.
        const std::array<std::string*, 11> f{&row.firstName, &row.surname, &row.company, &row.tel, &row.address,
                                             &row.city, &row.province, &row.postalCode, &row.country, &row.notes,
                                             &row.title};
        for (int k = 0; k < 11; ++k)
            r.textAt(i, k + 1, *f[k]);
        out.push_back(row);
    }
    return out;
}

std::vector<TelRow> ServerTables::tels() const
{
    std::vector<TelRow> out;
    PgResult r;
    // Sorted by entry number first and card second, so the entries of one card are not adjacent
    // when several cards have some. Expected lists in tests must follow this order.
    if (!selectAll("SELECT * FROM TEL ORDER BY EntryNo, CardNo", r))
        return out;
    for (int i = 0; i < r.rows(); ++i) {
        TelRow row;
        row.entryNo = static_cast<std::int16_t>(r.intAt(i, 0));
        row.cardNo = static_cast<std::int32_t>(r.intAt(i, 1));
        r.textAt(i, 2, row.number);
        r.textAt(i, 3, row.kind);
        r.textAt(i, 4, row.description);
        r.textAt(i, 5, row.isDefault);
        out.push_back(row);
    }
    return out;
}

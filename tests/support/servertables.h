// Card tables on the test program's one throwaway server, in a database of their own
// (so that no lock or notice of one case meets another), dropped with this object.
#pragma once

#include "store/engine/pg/pgconnection.h"
#include "tests/support/pgserver.h"
#include "tests/support/tablefixture.h"

#include <string>

// The server of this test program, started at its first use and stopped at exit;
// nullptr, with the reason in error, when it cannot be started (tests then fail).
PgServer* testServer(std::string& error);
// Stops the test server as an administrator would and starts it again (PgServer); the
// fixtures' own sessions are opened anew at their next use, the store's are left to
// find out.
bool stopTestServer(std::string& error);
bool startTestServerAgain(std::string& error);

class ServerTables : public CardTables {
public:
    // A fresh database; with create, the two tables in it as the store makes them.
    explicit ServerTables(bool create = true);
    ~ServerTables() override;
    ServerTables(const ServerTables&) = delete;
    ServerTables& operator=(const ServerTables&) = delete;

    std::string database;
    // The database's libpq URI, without the store's table parameter.
    std::string uri() const;

    void addCards(const std::vector<CardRow>& rows) override;
    void addTels(const std::vector<TelRow>& rows) override;
    std::vector<CardRow> cards() const override;
    std::vector<TelRow> tels() const override;
    // The statements in the table files' words: the names CARDS and TEL and the column
    // names become the server's quoted identifiers; quoted strings are left alone.
    void exec(const std::string& sql) override;
    bool tryExec(const std::string& sql) override;
    std::string query(const std::string& sql) override;
    std::string serverSql(const std::string& sql) const;

private:
    bool selectAll(const std::string& sql, store_detail::PgResult& r) const;
    // The other user's session, opened again when the server has been restarted.
    store_detail::PgConnection& other() const;
    mutable store_detail::PgConnection conn_;
    mutable int startedIn_ = 0;   // the server's start the session was opened in
};

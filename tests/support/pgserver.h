// A throwaway database server for tests: a fresh cluster in a temporary directory,
// reached only through a Unix socket there, stopped and removed with this object.
// As root the server runs as the `postgres` user (the server refuses root).
#pragma once

#include <string>

class PgServer {
public:
    PgServer() = default;
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Makes and starts the cluster; false with the reason in error when it cannot.
    bool start(std::string& error);
    // Stops the server and removes its directory; also done by the destructor.
    void stop();
    // As an administrator stops the server (pg_ctl stop -m fast: every session is ended,
    // its open transaction rolled back) and starts it again on the same cluster and
    // socket; false with the reason in error.
    bool shutDown(std::string& error);
    bool startAgain(std::string& error);
    bool restart(std::string& error);

    // A libpq keyword string for the socket, as the superuser, database dbname.
    std::string conninfo(const std::string& dbname = "postgres") const;
    // The same as a connection URI.
    std::string uri(const std::string& dbname = "postgres") const;
    // Runs SQL through psql as the superuser; false with psql's words in error.
    bool psql(const std::string& sql, std::string& error, const std::string& dbname = "postgres") const;
    // A second role that must give password to connect; false when it cannot be made.
    bool addPasswordRole(const std::string& role, const std::string& password, std::string& error);

    const std::string& directory() const { return dir_; }
    int port() const { return port_; }

private:
    std::string dir_;
    std::string bin_;
    int port_ = 0;
    bool running_ = false;
};

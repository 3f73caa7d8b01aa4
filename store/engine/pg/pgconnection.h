// One libpq connection to the database server, the statements prepared on it and the
// change notices it has been told about. Every call reports a store status; the text
// libpq or the server gave for the last failure is kept for the user (libpq never puts
// a password into it).
#pragma once

#include "store/engine/bstatus.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store_detail {

// A command's result, freed with it.
class PgResult {
public:
    PgResult() = default;
    ~PgResult();
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    void reset(pg_result* r = nullptr);
    // Gives the result up to the caller, who frees it.
    pg_result* release();
    int rows() const;
    bool isNull(int row, int column) const;
    // A NULL reads as 0 and "". A value that is no whole number reads as 0.
    std::int64_t intAt(int row, int column) const;
    void textAt(int row, int column, std::string& out) const;
    // The number of rows an INSERT, UPDATE or DELETE touched.
    std::int64_t affected() const;
    // The command's tag ("COMMIT", or "ROLLBACK" for a commit of a failed transaction).
    std::string command() const;
    // For readers of many rows, which take the values straight from libpq.
    pg_result* get() const { return res_; }

private:
    pg_result* res_ = nullptr;
};

// The values bound to one run of a statement, in text form; nullopt is NULL.
class PgParams {
public:
    void text(std::string_view value) { values_.emplace_back(std::string(value)); }
    void integer(std::int64_t value) { values_.emplace_back(std::to_string(value)); }
    void null() { values_.emplace_back(std::nullopt); }
    const std::vector<std::optional<std::string>>& values() const { return values_; }

private:
    std::vector<std::optional<std::string>> values_;
};

class PgConnection;

// A statement prepared on a connection the first time it runs there, and again after
// the connection has been opened anew (the server forgets prepared statements with
// the session). Meant for one connection: run on another, it prepares itself again.
class PgStatement {
public:
    explicit PgStatement(std::string sql) : sql_(std::move(sql)) {}
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // stInvalidText for a bound text holding a NUL byte (the server cannot keep it);
    // otherwise the connection's or the server's answer.
    [[nodiscard]] Retcode run(PgConnection& conn, const PgParams& params, PgResult& out);
    // The same, for a statement that may wait on the server (for a lock): when it has
    // not answered after noticeMs, waiting(false) is called, and waiting(true) once it
    // has. waiting must not call the store.
    [[nodiscard]] Retcode run(PgConnection& conn, const PgParams& params, PgResult& out, int noticeMs,
                              const std::function<void(bool ended)>& waiting);
    // Sends a run without waiting for its answer, which PgConnection::takeAhead gives
    // later under id; id is 0 when it could not be sent (a later plain run tells why).
    void sendAhead(PgConnection& conn, const PgParams& params, std::uint64_t& id);

private:
    // Prepares the statement on conn's session if it is not yet; the values to bind.
    [[nodiscard]] Retcode prepare(PgConnection& conn, const PgParams& params, PgResult& out,
                                  std::vector<const char*>& pointers);

    std::string sql_;
    std::string name_;
    std::uint64_t preparedIn_ = 0;   // the connection's generation it was prepared in
};

class PgConnection {
public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // conninfo is a libpq connection URI or keyword string. A server that does not
    // answer within timeoutSeconds is stServerUnreachable; one that refuses the user,
    // the password or the database is stServerRefused; a malformed conninfo stBadPath.
    // Any open connection is closed first.
    [[nodiscard]] Retcode open(const std::string& conninfo, int timeoutSeconds = 5);
    // Ends the session: the server drops its advisory locks and prepared statements.
    void close();
    bool isOpen() const { return conn_ != nullptr; }
    // Open, and the socket not known to have failed (no round trip).
    bool isUsable() const;
    // Names the current session among all sessions of the process, so that what was
    // prepared on an earlier session, or on another connection, is known not to be here.
    std::uint64_t generation() const { return generation_; }
    // The text of the last failure, from libpq or the server, without a trailing newline.
    const std::string& lastMessage() const { return message_; }
    // The server process that serves this connection; 0 when closed.
    int backendPid() const;

    // A command without parameters, for statements made of fixed text and quoted
    // identifiers only; several may be given, separated by semicolons.
    [[nodiscard]] Retcode exec(const std::string& sql);
    [[nodiscard]] Retcode exec(const std::string& sql, PgResult& out);
    // Quotes name as an SQL identifier (stBadPath for an empty name or one holding NUL).
    [[nodiscard]] Retcode quoteIdentifier(const std::string& name, std::string& quoted);

    // Asks the server to tell this connection of notifications on channel.
    [[nodiscard]] Retcode listen(const std::string& channel);
    // Whether another session has notified channel since the last call, read from what
    // has arrived on the socket without a round trip or a wait. This connection's own
    // notifications do not count. stConnectionLost when the socket has failed.
    [[nodiscard]] Retcode hasChanged(const std::string& channel, bool& changed);

    // The answer to the run sent ahead as id, waited for if it is still coming. had is
    // false when it is not kept: another was sent since, or the session is a new one.
    [[nodiscard]] Retcode takeAhead(std::uint64_t id, PgResult& out, bool& had);

    // For callers of libpq itself: an answer still coming has been collected.
    pg_conn* raw()
    {
        settle();
        return conn_;
    }

private:
    friend class PgStatement;
    // One command at a time goes to the server: one sent ahead is collected (and kept for
    // its sender) before the next.
    void settle();
    // Takes in the answer of the run sent ahead, when wait or when it has come whole;
    // whether it is in.
    bool collect(bool wait);
    void forgetAhead();
    [[nodiscard]] Retcode check(pg_result* res, PgResult& out);
    [[nodiscard]] Retcode drainNotices();
    Retcode failConnect(const std::string& conninfo, int timeoutSeconds);

    pg_conn* conn_ = nullptr;
    std::uint64_t generation_ = 0;
    std::uint64_t nextStatement_ = 1;
    std::string message_;
    std::map<std::string, bool> notified_;   // listened channel -> notified since last asked
    std::uint64_t aheadId_ = 0;   // the run sent ahead whose answer is kept or coming
    bool aheadComing_ = false;
    PgResult ahead_;
};

}  // namespace store_detail

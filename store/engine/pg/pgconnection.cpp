/*
 * Wraps a libpq session and its results. PgStatement prepares its SQL once a session and runs it
 * at once, or ahead of need through sendAhead, whose answer takeAhead hands over later. The
 * connection carries one command at a time, so a new one first calls settle to read an answer
 * still on its way into ahead_. check takes a result over and turns it into a Retcode and
 * message_. Notices from other sessions are marked in notified_, which outlives a close so that
 * open can listen again.
 */
#include "store/engine/pg/pgconnection.h"

#include "store/engine/pg/pgstatus.h"
#include "store/engine/pg/pqlibrary.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace store_detail {

namespace {

// The server cuts longer identifiers silently, so two long names could meet in one.
constexpr std::size_t maxIdentifierBytes = 63;

// Numbers every session of every connection, so that a statement prepared on one is
// never taken as prepared on another.
std::atomic<std::uint64_t> sessionsOpened{0};
// Counted up before use, so the first id is 1 and 0 can stand for no run.
std::atomic<std::uint64_t> runsSentAhead{0};

// The server's notices (NOTICE, WARNING) are not errors; libpq would print them on stderr.
void ignoreNotice(void*, const char*) {}

std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

}  // namespace

PgResult::~PgResult() { reset(); }

// Takes over r and frees the result held before; release gives its result up without freeing it,
// and the caller must then clear it or hand it on.
void PgResult::reset(pg_result* r)
{
    if (res_)
        PQclear(res_);
    res_ = r;
}

pg_result* PgResult::release()
{
    pg_result* r = res_;
    res_ = nullptr;
    return r;
}

int PgResult::rows() const { return res_ ? PQntuples(res_) : 0; }

bool PgResult::isNull(int row, int column) const
{
    // No result, or a row or column past the end, counts as NULL, so intAt gives 0 and textAt an
    // empty string there.
    return !res_ || row >= PQntuples(res_) || column >= PQnfields(res_) || PQgetisnull(res_, row, column);
}

std::int64_t PgResult::intAt(int row, int column) const
{
    if (isNull(row, column))
        return 0;
    const char* text = PQgetvalue(res_, row, column);
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    return end && *end == '\0' && end != text ? v : 0;
}

void PgResult::textAt(int row, int column, std::string& out) const
{
    if (isNull(row, column)) {
        out.clear();
        return;
    }
    out.assign(PQgetvalue(res_, row, column), static_cast<std::size_t>(PQgetlength(res_, row, column)));
}

std::int64_t PgResult::affected() const
{
    const char* n = res_ ? PQcmdTuples(res_) : "";
    return *n ? std::strtoll(n, nullptr, 10) : 0;
}

std::string PgResult::command() const
{
    const char* tag = res_ ? PQcmdStatus(res_) : nullptr;
    return tag ? tag : "";
}

Retcode PgStatement::prepare(PgConnection& conn, const PgParams& params, PgResult& out,
                             std::vector<const char*>& pointers)
{
    out.reset();
    if (!conn.isOpen())
        return stDatabaseNotOpen;
    conn.settle();
    const auto& values = params.values();
    // Values go out as C strings, so a zero byte would cut one short unnoticed; the run is refused
    // instead.
    for (const auto& v : values)
        if (v && v->find('\0') != std::string::npos)
            return stInvalidText;
    // A prepared statement lives no longer than its session. After a reconnect the generation
    // differs, and it is prepared again under a new name.
    if (preparedIn_ != conn.generation()) {
        name_ = "rl" + std::to_string(conn.nextStatement_++);
        if (Retcode rc = conn.check(PQprepare(conn.raw(), name_.c_str(), sql_.c_str(), 0, nullptr), out); rc != stOk)
            return rc;
        preparedIn_ = conn.generation();
    }
    // The pointers lead into params, which must stay unchanged until the statement is sent; a null
    // pointer sends NULL.
    pointers.reserve(values.size());
    for (const auto& v : values)
        pointers.push_back(v ? v->c_str() : nullptr);
    return stOk;
}

Retcode PgStatement::run(PgConnection& conn, const PgParams& params, PgResult& out)
{
    std::vector<const char*> pointers;
    if (Retcode rc = prepare(conn, params, out, pointers); rc != stOk)
        return rc;
    return conn.check(PQexecPrepared(conn.raw(), name_.c_str(), static_cast<int>(pointers.size()), pointers.data(),
                                     nullptr, nullptr, 0),
                      out);
}

Retcode PgStatement::run(PgConnection& conn, const PgParams& params, PgResult& out, int noticeMs,
                         const std::function<void(bool ended)>& waiting)
{
    std::vector<const char*> pointers;
    if (Retcode rc = prepare(conn, params, out, pointers); rc != stOk)
        return rc;
    pg_conn* raw = conn.raw();
    if (!PQsendQueryPrepared(raw, name_.c_str(), static_cast<int>(pointers.size()), pointers.data(), nullptr, nullptr,
                             0))
        return conn.check(nullptr, out);
    // The server ends a wait for a lock itself (lock_timeout), so only the note is timed.
    bool told = false;
    while (PQisBusy(raw)) {
        pollfd fd{PQsocket(raw), POLLIN, 0};
        // After noticeMs without any input waiting(false) is called, once only, and later polls
        // have no time limit (-1).
        if (::poll(&fd, 1, told ? -1 : noticeMs) == 0) {
            told = true;
            waiting(false);
            continue;
        }
        if (!PQconsumeInput(raw))
            break;
    }
    if (told)
        waiting(true);
    // One statement: its result, then the end of the results.
    pg_result* res = PQgetResult(raw);
    while (pg_result* more = PQgetResult(raw))
        PQclear(more);
    return conn.check(res, out);
}

void PgStatement::sendAhead(PgConnection& conn, const PgParams& params, std::uint64_t& id)
{
    // id stays 0 when nothing was sent; the error is not returned here, and takeAhead with 0
    // reports that it had nothing.
    id = 0;
    std::vector<const char*> pointers;
    PgResult out;
    if (prepare(conn, params, out, pointers) != stOk)
        return;
    // Comes after prepare, so that an earlier answer is given up only once this statement is ready
    // to send.
    conn.forgetAhead();
    if (!PQsendQueryPrepared(conn.raw(), name_.c_str(), static_cast<int>(pointers.size()), pointers.data(), nullptr,
                             nullptr, 0))
        return;
    conn.aheadComing_ = true;
    id = conn.aheadId_ = ++runsSentAhead;
}

PgConnection::~PgConnection() { close(); }

bool PgConnection::collect(bool wait)
{
    // Without wait it takes only what PQisBusy says can be had without blocking. The null from
    // PQgetResult marks the end and clears aheadComing_.
    while (aheadComing_ && (wait || !PQisBusy(conn_))) {
        pg_result* res = PQgetResult(conn_);
        if (!res)
            aheadComing_ = false;
        else if (ahead_.get())
            PQclear(res);   // one statement: its result, then the end of the results
        else
            ahead_.reset(res);
    }
    return !aheadComing_;
}

// The answer stays in ahead_ under its id, so takeAhead can still fetch it after other statements
// have run.
void PgConnection::settle() { (void)collect(true); }

void PgConnection::forgetAhead()
{
    settle();
    ahead_.reset();
    aheadId_ = 0;
}

Retcode PgConnection::takeAhead(std::uint64_t id, PgResult& out, bool& had)
{
    out.reset();
    had = false;
    // An id already taken, or replaced by a later sendAhead, is no error: stOk with had false.
    if (!conn_ || id == 0 || id != aheadId_)
        return stOk;
    settle();
    aheadId_ = 0;
    had = true;
    return check(ahead_.release(), out);
}

Retcode PgConnection::open(const std::string& conninfo, int timeoutSeconds)
{
    close();
    message_.clear();
    if (!loadPqLibrary(message_))
        return stServerUnreachable;
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(conninfo.c_str(), &parseError);
    if (!parsed) {
        // libpq's text may quote the part it could not read, which can be a password.
        PQfreemem(parseError);
        message_ = "the connection URI or string is malformed";
        return stBadPath;
    }
    PQconninfoFree(parsed);

    // The caller's own connect_timeout wins; the encoding does not, since the store
    // counts characters in UTF-8.
    const std::string timeout = std::to_string(std::max(1, timeoutSeconds));
    // Later entries win over earlier ones, and the 1 passed below makes libpq expand dbname as a
    // connection string. So a connect_timeout in conninfo replaces the one here, while UTF8 and
    // the application name replace what conninfo says.
    const char* keys[] = {"connect_timeout", "dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {timeout.c_str(), conninfo.c_str(), "UTF8", "ringlore", nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_)
        return stOutOfMemory;
    if (PQstatus(conn_) != CONNECTION_OK)
        return failConnect(conninfo, timeoutSeconds);
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    // A new number for each session, also after a reconnect, makes a PgStatement prepare itself
    // anew.
    generation_ = ++sessionsOpened;

    // A new session listens to nothing: listen again, and take it that every channel
    // may have missed a notice while there was no session.
    for (auto& [channel, notified] : notified_) {
        std::string quoted;
        if (Retcode rc = quoteIdentifier(channel, quoted); rc != stOk)
            return rc;
        if (Retcode rc = exec("LISTEN " + quoted); rc != stOk)
            return rc;
        notified = true;
    }
    return stOk;
}

Retcode PgConnection::failConnect(const std::string& conninfo, int timeoutSeconds)
{
    // Text and flag are read before PQfinish frees the connection they come from.
    message_ = trimmed(PQerrorMessage(conn_));
    const bool neededPassword = PQconnectionNeedsPassword(conn_) != 0;
    PQfinish(conn_);
    conn_ = nullptr;
    if (neededPassword)
        return stServerRefused;
    // libpq gives no code for a failed connect: ask whether anyone answers there at
    // all, briefly, to tell a refusal from an absent server.
    const std::string timeout = std::to_string(std::clamp(timeoutSeconds, 1, 2));
    const char* keys[] = {"dbname", "connect_timeout", nullptr};
    const char* values[] = {conninfo.c_str(), timeout.c_str(), nullptr};
    // A server that answers must have refused the connect; no attempt means the parameters were
    // unusable. The rest, a server still starting up included, counts as unreachable.
    switch (PQpingParams(keys, values, 1)) {
    case PQPING_OK:
        return stServerRefused;
    case PQPING_NO_ATTEMPT:
        return stBadPath;
    default:
        return stServerUnreachable;
    }
}

void PgConnection::close()
{
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    // An answer on its way is lost with the session, so its id must no longer match. notified_ is
    // kept, since open listens on its channels again.
    aheadComing_ = false;
    aheadId_ = 0;
    ahead_.reset();
}

bool PgConnection::isUsable() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

int PgConnection::backendPid() const { return conn_ ? PQbackendPID(conn_) : 0; }

Retcode PgConnection::check(pg_result* res, PgResult& out)
{
    out.reset(res);
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY)
        return stOk;
    message_ = trimmed(res ? PQresultErrorMessage(res) : PQerrorMessage(conn_));
    if (message_.empty())
        message_ = trimmed(PQerrorMessage(conn_));
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    // The connection's state is asked before the SQLSTATE is used, so a lost session is not taken
    // for an SQL error. A null result on a working connection is put down to lack of memory.
    if (PQstatus(conn_) == CONNECTION_BAD)
        return stConnectionLost;
    if (!res)
        return stOutOfMemory;
    return statusFromSqlstate(state);
}

Retcode PgConnection::exec(const std::string& sql)
{
    PgResult r;
    return exec(sql, r);
}

Retcode PgConnection::exec(const std::string& sql, PgResult& out)
{
    out.reset();
    if (!conn_)
        return stDatabaseNotOpen;
    settle();
    return check(PQexec(conn_, sql.c_str()), out);
}

Retcode PgConnection::quoteIdentifier(const std::string& name, std::string& quoted)
{
    if (!conn_)
        return stDatabaseNotOpen;
    // The limit is in bytes, not characters: 32 letters of two bytes each make 64 and are refused.
    if (name.empty() || name.size() > maxIdentifierBytes || name.find('\0') != std::string::npos)
        return stBadPath;
    char* q = PQescapeIdentifier(conn_, name.data(), name.size());
    if (!q) {
        message_ = trimmed(PQerrorMessage(conn_));
        return stInvalidText;
    }
    quoted = q;
    PQfreemem(q);
    return stOk;
}

Retcode PgConnection::listen(const std::string& channel)
{
    std::string quoted;
    if (Retcode rc = quoteIdentifier(channel, quoted); rc != stOk)
        return rc;
    if (Retcode rc = exec("LISTEN " + quoted); rc != stOk)
        return rc;
    // A channel is noted only after LISTEN succeeded; listening twice leaves a mark already set as
    // it is.
    notified_.emplace(channel, false);
    return stOk;
}

Retcode PgConnection::drainNotices()
{
    if (!conn_)
        return stDatabaseNotOpen;
    if (!PQconsumeInput(conn_)) {
        message_ = trimmed(PQerrorMessage(conn_));
        return stConnectionLost;
    }
    // libpq reads nothing past an answer not yet collected, and notices come after it.
    if (aheadComing_ && collect(false))
        (void)PQisBusy(conn_);   // reads on what has arrived after it
    const int self = PQbackendPID(conn_);
    while (PGnotify* n = PQnotifies(conn_)) {
        // Notices this session raised itself are passed over, so its own changes do not show up in
        // hasChanged.
        if (n->be_pid != self)
            if (auto it = notified_.find(n->relname); it != notified_.end())
                it->second = true;
        PQfreemem(n);
    }
    return stOk;
}

Retcode PgConnection::hasChanged(const std::string& channel, bool& changed)
{
    changed = false;
    if (Retcode rc = drainNotices(); rc != stOk)
        return rc;
    auto it = notified_.find(channel);
    if (it == notified_.end())
        return stOk;
    // Reading clears the mark, so several notices since the last call give true once. A channel
    // not listened to gives false with stOk.
    changed = it->second;
    it->second = false;
    return stOk;
}

}  // namespace store_detail

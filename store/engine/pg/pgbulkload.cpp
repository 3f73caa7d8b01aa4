/*
 * Fills the cards and telephone tables over one server session, in a transaction that begin or
 * beginBatch opens and commit, commitBatch or rollback ends. Single rows pass through checkRow and
 * bindRow into a kept INSERT statement, while vectors are checked, turned into COPY text and
 * streamed. inTransaction_ gates these calls: without it they answer stDatabaseNotOpen and send
 * nothing. A statement the server refuses spoils the PostgreSQL transaction until its group is
 * dropped or the whole is rolled back, whereas a row refused by checkRow has sent nothing.
 * Failures leave their table and wording in failedPath_ and detail_.
 */
#include "store/engine/pg/pgbulkload.h"

#include "store/bulk/rowvalues.h"
#include "store/cards/tablelayout.h"
#include "store/engine/pg/pgstatus.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

namespace bulkload {

using store_detail::PgParams;
using store_detail::PgResult;

namespace {

// COPY data goes to the server in pieces of about this size.
constexpr std::size_t copyChunk = 1 << 20;

// A blank field is stored as NULL, as in the files.
void bindText(PgParams& params, const std::string& text)
{
    if (text.empty())
        params.null();
    else
        params.text(text);
}

// Values are bound by position, so their order must be the table's column order, and their number
// must equal the placeholders insertSql writes.
void bindRow(PgParams& params, const CardValues& card)
{
    params.integer(card.cardNo);
    for (const std::string& text : card.texts)
        bindText(params, text);
}

void bindRow(PgParams& params, const TelValues& tel)
{
    params.integer(tel.entryNo);
    params.integer(tel.cardNo);
    bindText(params, tel.number);
    bindText(params, tel.kind);
    bindText(params, tel.description);
    bindText(params, tel.isDefault);
}

// With three columns this gives INSERT INTO t VALUES ($1,$2,$3). No column names are listed, so
// the values land in the table's own column order, which checkTable has compared with the layout
// before any row is sent. The table name goes in as given and must already be quoted.
std::string insertSql(const std::string& table, std::size_t columns)
{
    std::string sql = "INSERT INTO " + table + " VALUES (";
    for (std::size_t c = 1; c <= columns; ++c)
        sql += (c > 1 ? ",$" : "$") + std::to_string(c);
    return sql + ")";
}

// A field of COPY's text format: the separators and the escape character escaped, a
// blank field as NULL (\N), as bound values are stored.
void appendCopyText(std::string& out, const std::string& text)
{
    if (text.empty()) {
        out += "\\N";
        return;
    }
    for (const char c : text) {
        switch (c) {
        // Without this, a field whose text is a backslash and N would be read back as NULL;
        // escaped, it goes out with two backslashes and stays text.
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Card 7 with first text Ann and a blank second one begins as 7, tab, Ann, tab, \N. The tab is
// written before each text, so none trails at the end, which COPY would take for one more column.
void appendCopyRow(std::string& out, const CardValues& card)
{
    out += std::to_string(card.cardNo);
    for (const std::string& text : card.texts) {
        out += '\t';
        appendCopyText(out, text);
    }
    out += '\n';
}

void appendCopyRow(std::string& out, const TelValues& tel)
{
    out += std::to_string(tel.entryNo);
    out += '\t';
    out += std::to_string(tel.cardNo);
    // The same order as in bindRow and checkRow; the three must change together, or COPY and
    // INSERT would put a text in different columns.
    for (const std::string* text : {&tel.number, &tel.kind, &tel.description, &tel.isDefault}) {
        out += '\t';
        appendCopyText(out, *text);
    }
    out += '\n';
}

}  // namespace

PgBulkLoader::~PgBulkLoader()
{
    rollback();
}

Retcode PgBulkLoader::begin(const std::string& cardsPath, const std::string& telPath)
{
    // A fill still open from an earlier begin is given up here, its uncommitted rows with it.
    rollback();
    // The kept statements hold the table's name in their SQL, and the new paths may name other
    // tables, so each is made afresh on first use.
    insertCard_.reset();
    insertTel_.reset();
    highestCard_.reset();
    highestTel_.reset();
    if (const Retcode rc = openPair(cardsPath, telPath, true); rc != stOk)
        return rc;
    if (const Retcode rc = execOnPair("BEGIN"); rc != stOk) {
        closePair();
        return rc;
    }
    inTransaction_ = true;
    return stOk;
}

// The statement is made on the first call and kept in st, so each table needs its own. cardNo is
// written only on success.
Retcode PgBulkLoader::highest(std::unique_ptr<Statement>& st, const std::string& table, const std::string& path,
                              std::int32_t& cardNo)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // TEL's index by card makes its max as cheap as the cards table's key does.
    if (!st)
        st = std::make_unique<Statement>("SELECT max(\"CardNo\") FROM " + table);
    PgResult r;
    if (const Retcode rc = st->run(conn_, PgParams{}, r); rc != stOk)
        return fail(rc, path);
    cardNo = static_cast<std::int32_t>(r.intAt(0, 0));
    return stOk;
}

Retcode PgBulkLoader::highestCardNo(std::int32_t& cardNo)
{
    return highest(highestCard_, cardsTable_, cardsPath_, cardNo);
}

Retcode PgBulkLoader::highestTelCardNo(std::int32_t& cardNo)
{
    return highest(highestTel_, telTable_, telPath_, cardNo);
}

Retcode PgBulkLoader::checkRow(const CardValues& card)
{
    std::array<const std::string*, 11> texts{};
    // Pointers spare copying the texts; they follow the column order from cfFirstName on, which is
    // how checkTexts is told where the first one belongs.
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = &card.texts[i];
    if (const Retcode rc = checkTexts(schema::Table::cards, schema::cfFirstName, texts.data(), 11); rc != stOk) {
        failedPath_ = cardsPath_;
        detail_ = rowName(card);
        return rc;
    }
    return stOk;
}

Retcode PgBulkLoader::checkRow(const TelValues& tel)
{
    const std::string* texts[] = {&tel.number, &tel.kind, &tel.description, &tel.isDefault};
    if (const Retcode rc = checkTexts(schema::Table::tel, schema::tfNumber, texts, 4); rc != stOk) {
        failedPath_ = telPath_;
        detail_ = rowName(tel);
        return rc;
    }
    return stOk;
}

template <typename Row>
Retcode PgBulkLoader::addRow(std::unique_ptr<Statement>& st, const std::string& table, const std::string& path,
                             const Row& row)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // The check comes before anything is sent, so a refused row leaves the transaction usable.
    if (const Retcode rc = checkRow(row); rc != stOk)
        return rc;
    if (!st)
        st = std::make_unique<Statement>(insertSql(table, store_detail::layoutOf(std::is_same_v<Row, CardValues>
                                                                                      ? schema::Table::cards
                                                                                      : schema::Table::tel)
                                                             .size()));
    PgParams params;
    bindRow(params, row);
    PgResult r;
    if (const Retcode rc = st->run(conn_, params, r); rc != stOk) {
        const Retcode status = fail(rc, path);
        // fail has just put the server's words into detail_, so the row's name is set before them
        // only now.
        detail_ = rowName(row) + ": " + detail_;
        return status;
    }
    return stOk;
}

template <typename RowAt>
Retcode PgBulkLoader::copyRows(const std::string& table, const std::string& path, std::size_t count,
                               const RowAt& rowAt)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    if (count == 0)
        return stOk;
    // Each row is asked for twice, here and when it is sent, so rowAt must give the same row for
    // the same index both times.
    for (std::size_t i = 0; i < count; ++i)
        if (const Retcode rc = checkRow(rowAt(i)); rc != stOk)
            return rc;

    pg_conn* conn = conn_.raw();
    // The server's answer to the COPY as a whole, and the status it means.
    const auto answer = [&](pg_result* res) {
        Retcode rc = stOk;
        // libpq may return no result at all, for instance when the command could not be sent; that
        // counts as a fatal error.
        const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_COPY_IN) {
            const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
            failedPath_ = path;
            detail_ = primary ? primary : PQerrorMessage(conn);
            while (!detail_.empty() && detail_.back() == '\n')
                detail_.pop_back();
            // A broken connection is tested first, since such a failure may carry no SQLSTATE to
            // translate.
            rc = PQstatus(conn) == CONNECTION_BAD
                     ? Retcode{stConnectionLost}
                     : store_detail::statusFromSqlstate(res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr);
        }
        // The error fields belong to the result, so it is freed only after they have been copied
        // or translated.
        PQclear(res);
        return rc;
    };
    // Every result is read, so that the connection is ready for the next command.
    const auto finish = [&](Retcode rc) {
        while (pg_result* res = PQgetResult(conn)) {
            const Retcode more = answer(res);
            // The first bad status is kept; a later result cannot turn it into success.
            rc = rc == stOk ? more : rc;
        }
        return rc;
    };

    const std::string sql = "COPY " + table + " FROM STDIN";
    pg_result* started = PQexec(conn, sql.c_str());
    // This has to be read before answer, which frees the result.
    const bool copying = started && PQresultStatus(started) == PGRES_COPY_IN;
    if (const Retcode rc = answer(started); rc != stOk || !copying)
        return finish(rc != stOk ? rc : Retcode{stIoError});

    std::string data;
    data.reserve(copyChunk + 4096);
    for (std::size_t i = 0; i < count; ++i) {
        appendCopyRow(data, rowAt(i));
        // Pieces end on whole rows, and the last row sends whatever is left: three rows of 50
        // bytes go out as one piece of 150.
        if (data.size() >= copyChunk || i + 1 == count) {
            if (PQputCopyData(conn, data.data(), static_cast<int>(data.size())) != 1) {
                failedPath_ = path;
                detail_ = PQerrorMessage(conn);
                return finish(stConnectionLost);
            }
            data.clear();
        }
    }
    // The null message ends the COPY normally; a text here would make the server fail it. Whether
    // the rows were accepted is known only from the results finish reads next.
    if (PQputCopyEnd(conn, nullptr) != 1) {
        failedPath_ = path;
        detail_ = PQerrorMessage(conn);
        return finish(stConnectionLost);
    }
    return finish(stOk);
}

Retcode PgBulkLoader::addCard(const CardValues& card)
{
    return addRow(insertCard_, cardsTable_, cardsPath_, card);
}

Retcode PgBulkLoader::addTel(const TelValues& tel)
{
    return addRow(insertTel_, telTable_, telPath_, tel);
}

Retcode PgBulkLoader::addCards(const std::vector<CardValues>& cards)
{
    // The spelled-out return type keeps this a reference; a deduced one would copy every card,
    // twice over.
    return copyRows(cardsTable_, cardsPath_, cards.size(), [&](std::size_t i) -> const CardValues& { return cards[i]; });
}

Retcode PgBulkLoader::addTels(const std::vector<TelValues>& tels)
{
    // In key order each row goes where the last one went in the key's index.
    std::vector<std::uint32_t> order(tels.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only indices are sorted, so the caller's rows are neither moved nor copied. Rows with
    // (entryNo, cardNo) of (2,7), (1,9), (1,3) give the order 2, 1, 0. A refusal therefore names
    // the first bad row in key order, not in the caller's order.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const TelValues& x = tels[a];
        const TelValues& y = tels[b];
        return x.entryNo != y.entryNo ? x.entryNo < y.entryNo : x.cardNo < y.cardNo;
    });
    return copyRows(telTable_, telPath_, order.size(), [&](std::size_t i) -> const TelValues& { return tels[order[i]]; });
}

// PostgreSQL accepts savepoint commands only inside a transaction block, hence the test before
// sending.
Retcode PgBulkLoader::runGroupCommand(const char* sql)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    return execOnPair(sql);
}

Retcode PgBulkLoader::beginGroup()
{
    return runGroupCommand("SAVEPOINT ringlore_group");
}

// The group's rows merely join the surrounding transaction and still need its commit. After a
// failed statement the server refuses the release, and dropGroup is the way to go on.
Retcode PgBulkLoader::keepGroup()
{
    return runGroupCommand("RELEASE SAVEPOINT ringlore_group");
}

void PgBulkLoader::dropGroup()
{
    // Rolling back to the savepoint keeps it: release it too, so that groups never nest.
    if (runGroupCommand("ROLLBACK TO SAVEPOINT ringlore_group") == stOk)
        (void)runGroupCommand("RELEASE SAVEPOINT ringlore_group");   // a failure here ends in the rollback of the whole
}

Retcode PgBulkLoader::commit()
{
    if (const Retcode rc = commitBatch(); rc != stOk)
        return rc;
    // On success the session ends too, so another fill starts with begin; commitBatch is the call
    // that keeps it open.
    closePair();
    return stOk;
}

Retcode PgBulkLoader::commitBatch()
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // The server answers COMMIT of a transaction a failed statement ended with a
    // rollback and no error: that must not pass for written.
    if (PQtransactionStatus(conn_.raw()) != PQTRANS_INTRANS) {
        failedPath_ = cardsPath_ + " / " + telPath_;
        detail_ = "an earlier statement failed";
        rollback();
        return stTransactionLost;
    }
    if (const Retcode rc = execOnPair("COMMIT"); rc != stOk) {
        rollback();
        return rc;
    }
    // The session and the prepared statements stay, ready for beginBatch.
    inTransaction_ = false;
    return stOk;
}

// Valid only between batches, after commitBatch and before any rollback, since it reuses the open
// session without checking the tables again.
Retcode PgBulkLoader::beginBatch()
{
    if (inTransaction_ || !conn_.isOpen())
        return stDatabaseNotOpen;
    if (const Retcode rc = execOnPair("BEGIN"); rc != stOk) {
        rollback();
        return rc;
    }
    inTransaction_ = true;
    return stOk;
}

void PgBulkLoader::rollback()
{
    // Sent on conn_ directly rather than through execOnPair, so failedPath_ and detail_ still tell
    // of the failure that led here.
    if (inTransaction_ && conn_.isOpen())
        (void)conn_.exec("ROLLBACK");   // ending the session rolls back all the same
    inTransaction_ = false;
    closePair();
}

}  // namespace bulkload

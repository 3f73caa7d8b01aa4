#include "store/engine/pg/pgbulkload.h"

#include "store/cards/tablelayout.h"
#include "store/engine/utf8.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>

namespace bulkload {

using store_detail::PgParams;
using store_detail::PgResult;

namespace {

// More rows a statement gains little and makes its text long; the server takes at most
// 65535 values a statement.
constexpr std::size_t rowsPerStatement = 100;

// The server keeps the same rules in its column types; checked here first so that a
// refused row costs no failed statement (which would end the transaction) and is named.
Retcode checkTexts(schema::Table table, unsigned firstField, const std::string* const* texts, unsigned count)
{
    const auto& columns = store_detail::layoutOf(table);
    for (unsigned i = 0; i < count; ++i) {
        std::size_t length = 0;
        if (!store_text::utf8Length(*texts[i], length) || texts[i]->find('\0') != std::string::npos)
            return stInvalidText;
        if (static_cast<long>(length) > columns[firstField - 1 + i].width)
            return stTextTooLong;
    }
    return stOk;
}

std::string rowName(const CardValues& card)
{
    return "card " + std::to_string(card.cardNo);
}

std::string rowName(const TelValues& tel)
{
    return "entry " + std::to_string(tel.entryNo) + " of card " + std::to_string(tel.cardNo);
}

// A blank field is stored as NULL, as in the files.
void bindText(PgParams& params, const std::string& text)
{
    if (text.empty())
        params.null();
    else
        params.text(text);
}

std::string insertSql(const std::string& table, std::size_t columns, std::size_t rows)
{
    std::string sql = "INSERT INTO " + table + " VALUES ";
    std::size_t n = 1;
    for (std::size_t r = 0; r < rows; ++r) {
        sql += r ? ",(" : "(";
        for (std::size_t c = 0; c < columns; ++c)
            sql += (c ? ",$" : "$") + std::to_string(n++);
        sql += ")";
    }
    return sql;
}

}  // namespace

PgBulkLoader::~PgBulkLoader()
{
    rollback();
}

Retcode PgBulkLoader::begin(const std::string& cardsPath, const std::string& telPath)
{
    rollback();
    cardInserts_.clear();
    telInserts_.clear();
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

Retcode PgBulkLoader::bindRow(PgParams& params, const CardValues& card)
{
    std::array<const std::string*, 11> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = &card.texts[i];
    if (const Retcode rc = checkTexts(schema::Table::cards, schema::cfFirstName, texts.data(), 11); rc != stOk) {
        failedPath_ = cardsPath_;
        detail_ = rowName(card);
        return rc;
    }
    params.integer(card.cardNo);
    for (const std::string& text : card.texts)
        bindText(params, text);
    return stOk;
}

Retcode PgBulkLoader::bindRow(PgParams& params, const TelValues& tel)
{
    const std::string* texts[] = {&tel.number, &tel.kind, &tel.description, &tel.isDefault};
    if (const Retcode rc = checkTexts(schema::Table::tel, schema::tfNumber, texts, 4); rc != stOk) {
        failedPath_ = telPath_;
        detail_ = rowName(tel);
        return rc;
    }
    params.integer(tel.entryNo);
    params.integer(tel.cardNo);
    bindText(params, tel.number);
    bindText(params, tel.kind);
    bindText(params, tel.description);
    bindText(params, tel.isDefault);
    return stOk;
}

template <typename RowAt>
Retcode PgBulkLoader::addRows(std::map<std::size_t, std::unique_ptr<Statement>>& statements,
                              const std::string& table, std::size_t columns, const std::string& path,
                              std::size_t count, const RowAt& rowAt)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    for (std::size_t first = 0; first < count; first += rowsPerStatement) {
        const std::size_t rows = std::min(rowsPerStatement, count - first);
        auto& st = statements[rows];
        if (!st)
            st = std::make_unique<Statement>(insertSql(table, columns, rows));
        PgParams params;
        for (std::size_t i = first; i < first + rows; ++i)
            if (const Retcode rc = bindRow(params, rowAt(i)); rc != stOk)
                return rc;
        PgResult r;
        if (const Retcode rc = st->run(conn_, params, r); rc != stOk) {
            const Retcode status = fail(rc, path);
            if (rows == 1)
                detail_ = rowName(rowAt(first)) + ": " + detail_;
            return status;
        }
    }
    return stOk;
}

Retcode PgBulkLoader::addCard(const CardValues& card)
{
    return addRows(cardInserts_, cardsTable_, 12, cardsPath_, 1, [&](std::size_t) -> const CardValues& { return card; });
}

Retcode PgBulkLoader::addTel(const TelValues& tel)
{
    return addRows(telInserts_, telTable_, 6, telPath_, 1, [&](std::size_t) -> const TelValues& { return tel; });
}

Retcode PgBulkLoader::addCards(const std::vector<CardValues>& cards)
{
    return addRows(cardInserts_, cardsTable_, 12, cardsPath_, cards.size(),
                   [&](std::size_t i) -> const CardValues& { return cards[i]; });
}

Retcode PgBulkLoader::addTels(const std::vector<TelValues>& tels)
{
    // In key order each row goes where the last one went in the key's index.
    std::vector<std::uint32_t> order(tels.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const TelValues& x = tels[a];
        const TelValues& y = tels[b];
        return x.entryNo != y.entryNo ? x.entryNo < y.entryNo : x.cardNo < y.cardNo;
    });
    return addRows(telInserts_, telTable_, 6, telPath_, order.size(),
                   [&](std::size_t i) -> const TelValues& { return tels[order[i]]; });
}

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
    inTransaction_ = false;
    return stOk;
}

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
    if (inTransaction_ && conn_.isOpen())
        (void)conn_.exec("ROLLBACK");   // ending the session rolls back all the same
    inTransaction_ = false;
    closePair();
}

}  // namespace bulkload

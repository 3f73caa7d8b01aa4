/*
 * Inserts card and telephone rows into two SQLite files through one connection and one write
 * transaction. begin opens the pair, takes the lock and prepares the statements; the add calls
 * bind rows to them, twenty to a statement where enough remain; commit or rollback ends the
 * session and closes the files. commitBatch and beginBatch split a long fill without reopening.
 * inTransaction_ guards the calls that read or write rows, which answer stDatabaseNotOpen without
 * it.
 */
#include "store/bulk/bulkload.h"

#include "store/bulk/rowvalues.h"
#include "store/cards/schema.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace bulkload {

namespace {

// A blank field is stored as NULL.
void bindText(store_detail::StatementUse& use, int index, const std::string& text)
{
    if (text.empty())
        use.bindNull(index);
    else
        use.bindText(index, text);
}

}  // namespace

BulkLoader::~BulkLoader()
{
    rollback();
}

Retcode BulkLoader::begin(const std::string& cardsPath, const std::string& telPath)
{
    // Calling begin again drops the uncommitted rows of an earlier session before its files are
    // replaced.
    rollback();
    if (const Retcode rc = openPair(cardsPath, telPath, Access::write); rc != stOk)
        return rc;

    // IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway
    // through the rows.
    if (const Retcode rc = connection_.exec("BEGIN IMMEDIATE"); rc != stOk) {
        const Retcode status = fail(rc, cardsPath + " / " + telPath);
        // finish is enough here: no transaction has begun and no statement is prepared yet.
        finish();
        return status;
    }
    inTransaction_ = true;

    // Without a column list SQLite refuses to prepare this unless CARDS has exactly twelve
    // columns, the card number and eleven texts. Such a refusal, when it comes back as an internal
    // status, is reported as stWrongStructure.
    if (const Retcode rc = connection_.prepare(insertCard_, "INSERT INTO main.CARDS VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
        rc != stOk) {
        const Retcode status = fail(rc, cardsPath);
        rollback();
        return isInternal(status) ? Retcode{stWrongStructure} : status;
    }
    if (const Retcode rc = connection_.prepare(insertTel_, "INSERT INTO tel.TEL VALUES (?,?,?,?,?,?)"); rc != stOk) {
        const Retcode status = fail(rc, telPath);
        rollback();
        return isInternal(status) ? Retcode{stWrongStructure} : status;
    }
    Retcode rc = connection_.prepare(groupBegin_, "SAVEPOINT grp");
    if (rc == stOk)
        rc = connection_.prepare(groupKeep_, "RELEASE grp");
    if (rc == stOk)
        rc = connection_.prepare(groupDrop_, "ROLLBACK TO grp");
    if (rc != stOk) {
        const Retcode status = fail(rc, cardsPath);
        rollback();
        return status;
    }
    return stOk;
}

// Read under the write lock, so no other user can add a higher number before this transaction
// ends. Between batches that no longer holds.
Retcode BulkLoader::highest(const char* sql, const std::string& path, std::int32_t& cardNo)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    return queryOne(sql, path, {}, [&](const StatementUse& use) { cardNo = static_cast<std::int32_t>(use.intAt(0)); });
}

Retcode BulkLoader::highestCardNo(std::int32_t& cardNo)
{
    return highest(highestCardNoSql, cardsPath_, cardNo);
}

Retcode BulkLoader::highestTelCardNo(std::int32_t& cardNo)
{
    return highest(highestTelCardNoSql, telPath_, cardNo);
}

// Rows a batch statement inserts; more gains little and makes the statement long.
constexpr int batchRows = 20;

// first is the 1-based parameter where the row starts. The third row of a batch starts at 2 * 12 +
// 1 = 25: the card number goes to 25 and the eleven texts to 26 through 36. The check comes before
// any binding of the row.
Retcode BulkLoader::bindRow(StatementUse& use, int first, const CardValues& card, bool check)
{
    if (check) {
        if (const Retcode rc = checkCardTexts(card); rc != stOk) {
            failedPath_ = cardsPath_;
            detail_ = rowName(card);
            return rc;
        }
    }
    use.bindInt(first, card.cardNo);
    for (int i = 0; i < 11; ++i)
        bindText(use, first + i + 1, card.texts[static_cast<std::size_t>(i)]);
    return stOk;
}

Retcode BulkLoader::bindRow(StatementUse& use, int first, const TelValues& tel, bool check)
{
    if (check) {
        if (const Retcode rc = checkTelTexts(tel); rc != stOk) {
            failedPath_ = telPath_;
            detail_ = rowName(tel);
            return rc;
        }
    }
    use.bindInt(first, tel.entryNo);
    use.bindInt(first + 1, tel.cardNo);
    bindText(use, first + 2, tel.number);
    bindText(use, first + 3, tel.kind);
    bindText(use, first + 4, tel.description);
    bindText(use, first + 5, tel.isDefault);
    return stOk;
}

// Inserts one row through a single-row statement. On failure the row's name is put in front of the
// error detail, so it must be added after fail has run.
template <typename Row>
Retcode BulkLoader::addRow(const Statement& single, const Row& row, const std::string& path, bool check)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    StatementUse use(single);
    if (const Retcode rc = bindRow(use, 1, row, check); rc != stOk)
        return rc;
    const Retcode rc = use.run();
    if (rc == stOk)
        return stOk;
    const Retcode status = fail(rc, path);
    detail_ = rowName(row) + ": " + detail_;
    return status;
}

Retcode BulkLoader::addCard(const CardValues& card)
{
    return addRow(insertCard_, card, cardsPath_, true);
}

Retcode BulkLoader::addTel(const TelValues& tel)
{
    return addRow(insertTel_, tel, telPath_, true);
}

// Builds the multi-row INSERT at first use and keeps it for later calls. With batchRows at 20, a
// cards statement has 240 parameters and a TEL statement 120.
Retcode BulkLoader::prepareBatch(Statement& st, const char* table, int columns, const std::string& path)
{
    if (st)
        return stOk;
    std::string row = "(?";
    for (int c = 1; c < columns; ++c)
        row += ",?";
    row += ")";
    std::string sql = std::string("INSERT INTO ") + table + " VALUES " + row;
    for (int r = 1; r < batchRows; ++r)
        sql += "," + row;
    const Retcode rc = connection_.prepare(st, sql);
    return rc == stOk ? rc : fail(rc, path);
}

// Forty-five rows run as two statements of twenty and five single inserts; fewer than twenty use
// single inserts alone. A batch that fails in run names just the file, since any of its rows may
// be the cause. Rows of earlier statements stay in the transaction until the caller rolls back.
template <typename RowAt>
Retcode BulkLoader::addRows(Statement& batch, const Statement& single, const char* table, int columns,
                            const std::string& path, std::size_t count, const RowAt& rowAt, bool check)
{
    if (const Retcode rc = prepareBatch(batch, table, columns, path); rc != stOk)
        return rc;
    std::size_t i = 0;
    for (; i + batchRows <= count; i += batchRows) {
        StatementUse use(batch);
        for (int r = 0; r < batchRows; ++r)
            if (const Retcode rc = bindRow(use, r * columns + 1, rowAt(i + static_cast<std::size_t>(r)), check);
                rc != stOk)
                return rc;
        if (const Retcode rc = use.run(); rc != stOk)
            return fail(rc, path);
    }
    for (; i < count; ++i)
        if (const Retcode rc = addRow(single, rowAt(i), path, check); rc != stOk)
            return rc;
    return stOk;
}

Retcode BulkLoader::addCards(const std::vector<CardValues>& cards)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    return addRows(insertCards_, insertCard_, "main.CARDS", 12, cardsPath_, cards.size(),
                   [&](std::size_t i) -> const CardValues& { return cards[i]; }, true);
}

Retcode BulkLoader::addTels(const std::vector<TelValues>& tels)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // In key order each row goes where the last one went: far less work in the B-tree.
    std::vector<std::uint32_t> order(tels.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts positions so that the rows themselves are not moved. Entry and card pairs (2,7),
    // (1,9), (1,7) give the order 2, 1, 0.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const TelValues& x = tels[a];
        const TelValues& y = tels[b];
        return x.entryNo != y.entryNo ? x.entryNo < y.entryNo : x.cardNo < y.cardNo;
    });
    return addRows(insertTels_, insertTel_, "tel.TEL", 6, telPath_, order.size(),
                   [&](std::size_t i) -> const TelValues& { return tels[order[i]]; }, true);
}

Retcode BulkLoader::addCheckedCards(const std::vector<CheckedCard>& cards)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // The pointers left from the last call may no longer be valid, so they are cleared before
    // anything reads them; the capacity stays.
    cardOrder_.clear();
    telOrder_.clear();
    withMore_.clear();
    for (const CheckedCard& c : cards) {
        cardOrder_.push_back(c.card);
        // Cards without entries must stay out, because the first round reads tels[0] of every card
        // in this list.
        if (c.telCount > 0)
            withMore_.push_back(&c);
    }
    // TEL's key leads with the entry number: every first entry in card order, then every
    // second, and so on.
    for (std::size_t round = 0; !withMore_.empty(); ++round) {
        std::size_t kept = 0;
        // Cards 1, 2 and 3 with 2, 1 and 3 entries give the first entries of 1, 2, 3, then the
        // second of 1 and 3, then the third of 3. Cards with entries left are moved forward in the
        // same vector; kept never passes the card being read, so nothing unread is overwritten.
        for (const CheckedCard* c : withMore_) {
            telOrder_.push_back(&c->tels[round]);
            if (c->telCount > round + 1)
                withMore_[kept++] = c;
        }
        withMore_.resize(kept);
    }
    if (const Retcode rc = addRows(insertCards_, insertCard_, "main.CARDS", 12, cardsPath_, cardOrder_.size(),
                                   [&](std::size_t i) -> const CardValues& { return *cardOrder_[i]; }, false);
        rc != stOk)
        return rc;
    return addRows(insertTels_, insertTel_, "tel.TEL", 6, telPath_, telOrder_.size(),
                   [&](std::size_t i) -> const TelValues& { return *telOrder_[i]; }, false);
}

Retcode BulkLoader::runGroupStatement(const Statement& st)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    StatementUse use(st);
    const Retcode rc = use.run();
    return rc == stOk ? rc : fail(rc, cardsPath_ + " / " + telPath_);
}

Retcode BulkLoader::beginGroup()
{
    return runGroupStatement(groupBegin_);
}

Retcode BulkLoader::keepGroup()
{
    return runGroupStatement(groupKeep_);
}

void BulkLoader::dropGroup()
{
    // Rolling back to the savepoint keeps it open: release it too, so that groups never nest.
    if (runGroupStatement(groupDrop_) == stOk)
        (void)runGroupStatement(groupKeep_);   // a failure here ends in the rollback of the whole
}

// SQLite cannot fully close a connection that still has prepared statements, so this comes before
// the files are closed.
void BulkLoader::finalizeStatements()
{
    for (Statement* st : {&insertCard_, &insertTel_, &insertCards_, &insertTels_, &groupBegin_, &groupKeep_, &groupDrop_})
        st->finalize();
}

Retcode BulkLoader::commit()
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    finalizeStatements();
    if (const Retcode rc = connection_.exec("COMMIT"); rc != stOk) {
        const Retcode status = fail(rc, cardsPath_ + " / " + telPath_);
        // A failed commit also ends the session: the rows are dropped and both files closed.
        rollback();
        return status;
    }
    inTransaction_ = false;
    finish();
    return stOk;
}

// Leaves the statements prepared for the next batch. Until beginBatch succeeds, the add calls are
// refused.
Retcode BulkLoader::commitBatch()
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // Every statement is reset after its use, so none keeps a lock past the commit.
    if (const Retcode rc = connection_.exec("COMMIT"); rc != stOk) {
        const Retcode status = fail(rc, cardsPath_ + " / " + telPath_);
        rollback();
        return status;
    }
    inTransaction_ = false;
    return stOk;
}

Retcode BulkLoader::beginBatch()
{
    // A prepared insertCard_ is the sign that begin succeeded and the files are still open, since
    // commit and rollback finalize it.
    if (inTransaction_ || !insertCard_)
        return stDatabaseNotOpen;
    if (const Retcode rc = connection_.exec("BEGIN IMMEDIATE"); rc != stOk) {
        const Retcode status = fail(rc, cardsPath_ + " / " + telPath_);
        rollback();
        return status;
    }
    inTransaction_ = true;
    return stOk;
}

void BulkLoader::rollback()
{
    finalizeStatements();
    // The connection is asked as well, because SQLite may already have rolled back by itself after
    // some errors, such as a full disk, and a second ROLLBACK would then fail.
    if (inTransaction_ && connection_.inTransaction())
        (void)connection_.exec("ROLLBACK");   // closing the connection rolls back all the same
    inTransaction_ = false;
    finish();
}

void BulkLoader::finish()
{
    closePair();
}

}  // namespace bulkload

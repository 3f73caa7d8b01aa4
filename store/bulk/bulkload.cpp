#include "store/bulk/bulkload.h"

#include "store/cards/schema.h"
#include "store/engine/sqlite/sqlitestatus.h"
#include "store/cards/tablelayout.h"
#include "store/engine/utf8.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace bulkload {

namespace {

// The rules each table file keeps in its CHECK constraints, applied here to every text
// before it is bound, so that this connection may skip the engine's own evaluation of
// them (about a third of the cost of a large fill). The widths come from the same layout
// the constraints are made from; numbers are kept in range by their C++ types.
Retcode checkTexts(schema::Table table, unsigned firstField, const std::string* const* texts, unsigned count)
{
    const auto& columns = store_detail::layoutOf(table);
    for (unsigned i = 0; i < count; ++i) {
        std::size_t length = 0;
        if (!store_text::utf8Length(*texts[i], length))
            return stInvalidText;
        if (static_cast<long>(length) > columns[firstField - 1 + i].width)
            return stTextTooLong;
    }
    return stOk;
}

void bindText(sqlite3_stmt* st, int index, const std::string& text)
{
    if (text.empty())
        sqlite3_bind_null(st, index);
    else
        sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

BulkLoader::~BulkLoader()
{
    rollback();
}

Retcode BulkLoader::begin(const std::string& cardsPath, const std::string& telPath)
{
    rollback();
    if (const Retcode rc = openPair(cardsPath, telPath, Access::write); rc != stOk)
        return rc;

    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const Retcode status = fail(rc, cardsPath + " / " + telPath);
        finish();
        return status;
    }
    inTransaction_ = true;

    rc = sqlite3_prepare_v2(db_, "INSERT INTO main.CARDS VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insertCard_,
                            nullptr);
    if (rc != SQLITE_OK) {
        const Retcode status = fail(rc, cardsPath);
        rollback();
        return isInternal(status) ? Retcode{stWrongStructure} : status;
    }
    rc = sqlite3_prepare_v2(db_, "INSERT INTO tel.TEL VALUES (?,?,?,?,?,?)", -1, &insertTel_, nullptr);
    if (rc != SQLITE_OK) {
        const Retcode status = fail(rc, telPath);
        rollback();
        return isInternal(status) ? Retcode{stWrongStructure} : status;
    }
    if ((rc = sqlite3_prepare_v2(db_, "SAVEPOINT grp", -1, &groupBegin_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v2(db_, "RELEASE grp", -1, &groupKeep_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v2(db_, "ROLLBACK TO grp", -1, &groupDrop_, nullptr)) != SQLITE_OK) {
        const Retcode status = fail(rc, cardsPath);
        rollback();
        return status;
    }
    return stOk;
}

Retcode BulkLoader::highest(const char* sql, const std::string& path, std::int32_t& cardNo)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, path);
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        cardNo = static_cast<std::int32_t>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return rc == SQLITE_ROW ? Retcode{stOk} : fail(rc, path);
}

Retcode BulkLoader::highestCardNo(std::int32_t& cardNo)
{
    return highest("SELECT max(CardNo) FROM main.CARDS", cardsPath_, cardNo);
}

Retcode BulkLoader::highestTelCardNo(std::int32_t& cardNo)
{
    return highest("SELECT max(CardNo) FROM tel.TEL", telPath_, cardNo);
}

// Rows a batch statement inserts; more gains little and makes the statement long.
constexpr int batchRows = 20;

Retcode BulkLoader::bindCard(sqlite3_stmt* st, int first, const CardValues& card)
{
    std::array<const std::string*, 11> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = &card.texts[i];
    if (const Retcode rc = checkTexts(schema::Table::cards, schema::cfFirstName, texts.data(), 11); rc != stOk) {
        failedPath_ = cardsPath_;
        detail_ = "card " + std::to_string(card.cardNo);
        return rc;
    }
    sqlite3_bind_int(st, first, card.cardNo);
    for (int i = 0; i < 11; ++i)
        bindText(st, first + i + 1, card.texts[static_cast<std::size_t>(i)]);
    return stOk;
}

Retcode BulkLoader::bindTel(sqlite3_stmt* st, int first, const TelValues& tel)
{
    const std::string* texts[] = {&tel.number, &tel.kind, &tel.description, &tel.isDefault};
    if (const Retcode rc = checkTexts(schema::Table::tel, schema::tfNumber, texts, 4); rc != stOk) {
        failedPath_ = telPath_;
        detail_ = "entry " + std::to_string(tel.entryNo) + " of card " + std::to_string(tel.cardNo);
        return rc;
    }
    sqlite3_bind_int(st, first, tel.entryNo);
    sqlite3_bind_int(st, first + 1, tel.cardNo);
    bindText(st, first + 2, tel.number);
    bindText(st, first + 3, tel.kind);
    bindText(st, first + 4, tel.description);
    bindText(st, first + 5, tel.isDefault);
    return stOk;
}

Retcode BulkLoader::addCard(const CardValues& card)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    if (const Retcode rc = bindCard(insertCard_, 1, card); rc != stOk)
        return rc;
    const int rc = sqlite3_step(insertCard_);
    const Retcode status = rc == SQLITE_DONE ? Retcode{stOk} : fail(rc, cardsPath_);
    if (status != stOk)
        detail_ = "card " + std::to_string(card.cardNo) + ": " + detail_;
    sqlite3_reset(insertCard_);   // every parameter is bound again for the next row
    return status;
}

Retcode BulkLoader::addTel(const TelValues& tel)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    if (const Retcode rc = bindTel(insertTel_, 1, tel); rc != stOk)
        return rc;
    const int rc = sqlite3_step(insertTel_);
    const Retcode status = rc == SQLITE_DONE ? Retcode{stOk} : fail(rc, telPath_);
    if (status != stOk)
        detail_ = "entry " + std::to_string(tel.entryNo) + " of card " + std::to_string(tel.cardNo) + ": " + detail_;
    sqlite3_reset(insertTel_);
    return status;
}

Retcode BulkLoader::prepareBatch(sqlite3_stmt*& st, const char* table, int columns, const std::string& path)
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
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    return rc == SQLITE_OK ? Retcode{stOk} : fail(rc, path);
}

Retcode BulkLoader::addCards(const std::vector<CardValues>& cards)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    if (const Retcode rc = prepareBatch(insertCards_, "main.CARDS", 12, cardsPath_); rc != stOk)
        return rc;
    std::size_t i = 0;
    for (; i + batchRows <= cards.size(); i += batchRows) {
        for (int r = 0; r < batchRows; ++r)
            if (const Retcode rc = bindCard(insertCards_, r * 12 + 1, cards[i + static_cast<std::size_t>(r)]); rc != stOk)
                return rc;
        const int rc = sqlite3_step(insertCards_);
        sqlite3_reset(insertCards_);
        if (rc != SQLITE_DONE)
            return fail(rc, cardsPath_);
    }
    for (; i < cards.size(); ++i)
        if (const Retcode rc = addCard(cards[i]); rc != stOk)
            return rc;
    return stOk;
}

Retcode BulkLoader::addTels(const std::vector<TelValues>& tels)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // In key order each row goes where the last one went: far less work in the B-tree.
    std::vector<std::uint32_t> order(tels.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const TelValues& x = tels[a];
        const TelValues& y = tels[b];
        return x.entryNo != y.entryNo ? x.entryNo < y.entryNo : x.cardNo < y.cardNo;
    });
    if (const Retcode rc = prepareBatch(insertTels_, "tel.TEL", 6, telPath_); rc != stOk)
        return rc;
    std::size_t i = 0;
    for (; i + batchRows <= order.size(); i += batchRows) {
        for (int r = 0; r < batchRows; ++r)
            if (const Retcode rc = bindTel(insertTels_, r * 6 + 1, tels[order[i + static_cast<std::size_t>(r)]]); rc != stOk)
                return rc;
        const int rc = sqlite3_step(insertTels_);
        sqlite3_reset(insertTels_);
        if (rc != SQLITE_DONE)
            return fail(rc, telPath_);
    }
    for (; i < order.size(); ++i)
        if (const Retcode rc = addTel(tels[order[i]]); rc != stOk)
            return rc;
    return stOk;
}

Retcode BulkLoader::runGroupStatement(sqlite3_stmt* st)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? Retcode{stOk} : fail(rc, cardsPath_ + " / " + telPath_);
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
        runGroupStatement(groupKeep_);
}

void BulkLoader::finalizeStatements()
{
    for (sqlite3_stmt** st : {&insertCard_, &insertTel_, &insertCards_, &insertTels_, &groupBegin_, &groupKeep_, &groupDrop_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
}

Retcode BulkLoader::commit()
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    finalizeStatements();
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const Retcode status = fail(rc, cardsPath_ + " / " + telPath_);
        rollback();
        return status;
    }
    inTransaction_ = false;
    finish();
    return stOk;
}

void BulkLoader::rollback()
{
    finalizeStatements();
    if (inTransaction_ && db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    finish();
}

void BulkLoader::finish()
{
    closePair();
}

}  // namespace bulkload

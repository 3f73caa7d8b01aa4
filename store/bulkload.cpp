/*
 * Fills a cards table and a TEL table, kept in two existing files, through one SQLite connection
 * and one transaction. begin checks and opens the files, attaches the second as tel, starts the
 * transaction and prepares the statements; rows are then added singly or in batches, and commit or
 * rollback ends the load and closes the connection. Between those calls a savepoint can mark off a
 * group of rows to be kept or dropped together. Texts are checked in C++ before they are bound,
 * because the connection has the engine's CHECK constraints switched off. Failures leave the file
 * concerned and a description in failedPath_ and detail_, which outlast the connection.
 */
#include "store/bulkload.h"

#include "store/schema.h"
#include "store/sqlite/sqlitestatus.h"
#include "store/tablelayout.h"
#include "store/utf8.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>


namespace bulkload {

namespace {

// How long SQLite keeps trying for a lock held by another connection before the call fails as
// busy.
constexpr int busyTimeoutMs = 5000;
// Enough cache that a large fill rarely spills pages before its commit.
constexpr const char* cacheSizeKiB = "-262144";

// This count is what checkTable expects of a file. The inserts spell out their own counts, 12 and
// 6, and must be changed by hand when the layout changes.
int columnsOf(schema::Table table)
{
    return static_cast<int>(store_detail::layoutOf(table).size());
}

// Statuses in this range say little to a caller, so begin and checkTable turn them into
// stWrongStructure or stNotOurTable.
bool isInternal(Retcode status)
{
    return status >= 200 && status <= 250;
}

// A URI that opens an existing file for writing and never creates one (ATTACH of a plain
// name would make a new empty database).
std::string existingFileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    // After "file:" a path starting with two slashes would have its first part read as a host
    // name. The longer prefix supplies an empty host, so that the whole path stays a path.
    std::string uri = path.size() > 1 && path[0] == '/' && path[1] == '/' ? "file://" : "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            // Escaping works byte by byte: a space becomes %20 and the byte 0xC3 becomes %C3. A
            // question mark in the name becomes %3F and so cannot start the query part early.
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri + "?mode=rw";
}

// "cards" gives ".", "/cards" gives "/", and "/a/b/cards" gives "/a/b".
std::string directoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file must be there as a regular file in a directory we may write (the journal
// goes beside it).
Retcode checkFile(const std::string& path, struct stat& st)
{
    if (path.empty())
        return stBadPath;
    if (stat(path.c_str(), &st) != 0)
        return stFileNotFound;
    if (!S_ISREG(st.st_mode))
        return stBadPath;
    // Creating a journal needs both write and search permission on the directory, so a writable
    // file alone is not enough.
    if (access(path.c_str(), R_OK | W_OK) != 0 || access(directoryOf(path).c_str(), W_OK | X_OK) != 0)
        return stReadOnlyFile;
    return stOk;
}

// The rules each table file keeps in its CHECK constraints, applied here to every text
// before it is bound, so that this connection may skip the engine's own evaluation of
// them (about a third of the cost of a large fill). The widths come from the same layout
// the constraints are made from; numbers are kept in range by their C++ types.
Retcode checkTexts(schema::Table table, unsigned firstField, const std::string* const* texts, unsigned count)
{
    // firstField counts from 1 while the layout's columns count from 0: with firstField 3, the
    // first text is held against columns[2]. The texts must belong to consecutive fields.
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

// An empty text is stored as NULL. Any other is bound without a copy, so the string must stay
// unchanged until the statement has been stepped.
void bindText(sqlite3_stmt* st, int index, const std::string& text)
{
    if (text.empty())
        sqlite3_bind_null(st, index);
    else
        sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

// A load that was not committed is undone here. After commit there is no connection left, and this
// does nothing.
BulkLoader::~BulkLoader()
{
    rollback();
}

// sqlite3_errmsg gives the message of the connection's latest call, so this must run before
// another call on db_ replaces it and before finish closes the connection.
Retcode BulkLoader::fail(int sqliteCode, const std::string& path)
{
    failedPath_ = path;
    detail_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(sqliteCode);
    return store_detail::statusFromSqlite(sqliteCode);
}

// Any load still open on this object is rolled back first. On failure the connection is closed
// again, and the status and the two failure strings are what remains.
Retcode BulkLoader::begin(const std::string& cardsPath, const std::string& telPath)
{
    rollback();
    failedPath_.clear();
    detail_.clear();
    cardsPath_ = cardsPath;
    telPath_ = telPath;

    if (const Retcode rc = openFiles(cardsPath, telPath); rc != stOk) {
        finish();
        return rc;
    }

    // IMMEDIATE takes the write locks now, so a competing writer is met here and not at the first
    // insert. Either file can be the one that is locked, hence both paths in the report.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const Retcode status = fail(rc, cardsPath + " / " + telPath);
        finish();
        return status;
    }
    // Set before the statements are prepared, so that rollback on a failure below really ends the
    // transaction.
    inTransaction_ = true;

    // No fields are named, so the values go in by the table's field order: the card number, then
    // the eleven texts.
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
    // The savepoint belongs to the connection, so one group covers rows of both tables.
    if ((rc = sqlite3_prepare_v2(db_, "SAVEPOINT grp", -1, &groupBegin_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v2(db_, "RELEASE grp", -1, &groupKeep_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v2(db_, "ROLLBACK TO grp", -1, &groupDrop_, nullptr)) != SQLITE_OK) {
        const Retcode status = fail(rc, cardsPath);
        rollback();
        return status;
    }
    return stOk;
}

// A failure may leave db_ open; begin closes it. The order matters: file checks, cards file,
// attaching TEL, then the settings that rely on both being there.
Retcode BulkLoader::openFiles(const std::string& cardsPath, const std::string& telPath)
{
    struct stat cardsStat {}, telStat {};
    if (const Retcode rc = checkFile(cardsPath, cardsStat); rc != stOk) {
        failedPath_ = cardsPath;
        return rc;
    }
    if (const Retcode rc = checkFile(telPath, telStat); rc != stOk) {
        failedPath_ = telPath;
        return rc;
    }
    // Comparing device and inode catches one file reached by two names, such as through a link,
    // which comparing the paths would miss.
    if (cardsStat.st_dev == telStat.st_dev && cardsStat.st_ino == telStat.st_ino) {
        failedPath_ = cardsPath;
        detail_ = "the cards table and the telephone table are one file";
        return stBadPath;
    }

    // One thread uses the connection: no mutex on every call.
    int rc = sqlite3_open_v2(existingFileUri(cardsPath).c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, cardsPath);
    // With extended codes a failure arrives in its detailed form, such as
    // SQLITE_CONSTRAINT_PRIMARYKEY instead of plain SQLITE_CONSTRAINT.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);

    // The cards file is read before the other is attached, so that a fault is put down to
    // the right file.
    if (const Retcode status = checkTable("main", schema::cardsTableName, columnsOf(schema::Table::cards), cardsPath);
        status != stOk)
        return status;

    // The file name is a bound value, so it needs no SQL quoting. It is taken as a URI because the
    // connection was opened with SQLITE_OPEN_URI.
    sqlite3_stmt* attach = nullptr;
    rc = sqlite3_prepare_v2(db_, "ATTACH DATABASE ? AS tel", -1, &attach, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, telPath);
    const std::string telUri = existingFileUri(telPath);
    sqlite3_bind_text(attach, 1, telUri.c_str(), -1, SQLITE_STATIC);
    rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE)
        return fail(rc, telPath);

    if (const Retcode status = checkTable("tel", schema::telTableName, columnsOf(schema::Table::tel), telPath);
        status != stOk)
        return status;

    // SQLite may open a file read-only although writing was asked for, so the open and the ATTACH
    // succeeding does not settle it.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        failedPath_ = cardsPath;
        return stReadOnlyFile;
    }
    if (sqlite3_db_readonly(db_, "tel") == 1) {
        failedPath_ = telPath;
        return stReadOnlyFile;
    }
    // A negative cache_size counts in KiB: 262144 KiB is 256 MiB, set for each file separately.
    // The result is ignored, since a smaller cache costs only speed.
    const std::string cache = std::string("PRAGMA main.cache_size=") + cacheSizeKiB + "; PRAGMA tel.cache_size=" +
                              cacheSizeKiB;
    sqlite3_exec(db_, cache.c_str(), nullptr, nullptr, nullptr);
    // Every value is checked against the same rules before it is bound (checkTexts).
    sqlite3_exec(db_, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
    return stOk;
}

// The file carries our mark and holds the named table with its number of fields.
Retcode BulkLoader::checkTable(const char* schemaName, const char* tableName, int columns, const std::string& path)
{
    sqlite3_stmt* st = nullptr;
    const std::string markQuery = std::string("PRAGMA ") + schemaName + ".application_id";
    int rc = sqlite3_prepare_v2(db_, markQuery.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, path);
    rc = sqlite3_step(st);
    const int mark = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) {
        const Retcode status = fail(rc, path);
        return isInternal(status) ? Retcode{stNotOurTable} : status;
    }
    // A database whose application_id was never set reports 0 and is turned away here.
    if (mark != schema::applicationId) {
        failedPath_ = path;
        return stNotOurTable;
    }

    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM pragma_table_info(?1, ?2)", -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, path);
    sqlite3_bind_text(st, 1, tableName, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, schemaName, -1, SQLITE_STATIC);
    rc = sqlite3_step(st);
    const int found = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        return fail(rc, path);
    if (found != columns) {
        failedPath_ = path;
        detail_ = found == 0 ? std::string("no table ") + tableName : std::string("table ") + tableName +
                                                                      " has " + std::to_string(found) + " fields";
        return stWrongStructure;
    }
    return stOk;
}

// max without GROUP BY gives exactly one row, so anything but SQLITE_ROW is a failure, and cardNo
// is then left as it was. On an empty table the row holds NULL, which is read as 0. Rows added
// earlier in this transaction count too.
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

// first is the parameter number of the card number, and the texts take the eleven after it. All
// texts are checked before anything is bound. The card must outlive the step, since its texts are
// bound without a copy.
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

// The entry number is bound before the card number, following the table's field order. As with
// cards, the row's texts must stay in place until the step.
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
    // A refused card never reaches the engine, so the transaction stays open and the caller may go
    // on with other rows.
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
    // The failure is noted before the row's numbers are put in front of it, because fail
    // overwrites detail_.
    const Retcode status = rc == SQLITE_DONE ? Retcode{stOk} : fail(rc, telPath_);
    if (status != stOk)
        detail_ = "entry " + std::to_string(tel.entryNo) + " of card " + std::to_string(tel.cardNo) + ": " + detail_;
    sqlite3_reset(insertTel_);
    return status;
}

// Prepared on first use and then kept until finalizeStatements. Twenty rows make 240 parameters
// for cards and 120 for TEL.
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

// Full batches go through the long statement and the remainder row by row: 45 cards make two
// batches of 20 and 5 single inserts. A failure leaves the batches before it in the transaction,
// so a caller wanting all or nothing puts a group around the call.
Retcode BulkLoader::addCards(const std::vector<CardValues>& cards)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    if (const Retcode rc = prepareBatch(insertCards_, "main.CARDS", 12, cardsPath_); rc != stOk)
        return rc;
    std::size_t i = 0;
    for (; i + batchRows <= cards.size(); i += batchRows) {
        // Each row takes 12 parameters, numbered from 1: row 0 starts at 1 and row 3 at 37.
        for (int r = 0; r < batchRows; ++r)
            if (const Retcode rc = bindCard(insertCards_, r * 12 + 1, cards[i + static_cast<std::size_t>(r)]); rc != stOk)
                return rc;
        const int rc = sqlite3_step(insertCards_);
        // The reset reports a failed step's error again, so fail still finds its message
        // afterwards.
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
    // Indexes are sorted, not the rows, so the caller's vector keeps its order. Rows given as
    // entry 1 of card 8, entry 2 of card 7 and entry 1 of card 7 go in as the third, the first,
    // then the second.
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
    // The remainder follows the sorted order as well, carrying on where the last batch ended.
    for (; i < order.size(); ++i)
        if (const Retcode rc = addTel(tels[order[i]]); rc != stOk)
            return rc;
    return stOk;
}

// Resetting after the step makes the statement ready for the next group. A savepoint spans both
// files, so a failure names both.
Retcode BulkLoader::runGroupStatement(sqlite3_stmt* st)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? Retcode{stOk} : fail(rc, cardsPath_ + " / " + telPath_);
}

// A group must be ended by keepGroup or dropGroup before the next one begins.
Retcode BulkLoader::beginGroup()
{
    return runGroupStatement(groupBegin_);
}

// Releasing only merges the group into the transaction; nothing is permanent before commit.
Retcode BulkLoader::keepGroup()
{
    return runGroupStatement(groupKeep_);
}

// The release runs only if the rollback worked, since releasing alone would keep the rows that
// were to go.
void BulkLoader::dropGroup()
{
    // Rolling back to the savepoint keeps it open: release it too, so that groups never nest.
    if (runGroupStatement(groupDrop_) == stOk)
        runGroupStatement(groupKeep_);
}

// Must come before finish, because sqlite3_close refuses to close a connection that still has
// statements. Finalizing a null pointer does nothing, so batch statements that were never prepared
// need no test, and the nulls let prepareBatch start afresh in a later load.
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
        // A failed COMMIT, for instance on a busy file, can leave the transaction open. The status
        // is taken first because rollback closes the connection that holds the message.
        const Retcode status = fail(rc, cardsPath_ + " / " + telPath_);
        rollback();
        return status;
    }
    // Cleared before the connection closes, so later calls give stDatabaseNotOpen until begin is
    // called again.
    inTransaction_ = false;
    finish();
    return stOk;
}

void BulkLoader::rollback()
{
    finalizeStatements();
    // After some errors, such as a full disk, SQLite may already have rolled back by itself.
    // Autocommit is then on again, and a ROLLBACK would only fail.
    if (inTransaction_ && db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    finish();
}

// Closes the connection only; ending the transaction and the statements is left to the callers. It
// may be called again, as db_ is then null.
void BulkLoader::finish()
{
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

}  // namespace bulkload

// SQLite's own cost of storing a set of rows, the floor the loader and the import are
// measured against: the rows through SQLite's C API into fresh tables on a connection
// of its own, 20 rows to a prepared statement, texts bound in place, one transaction.
#pragma once

#include "store/bulk/bulkload.h"
#include "store/cards/schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace sqlitefloor {

struct Rows {
    std::vector<bulkload::CardValues> cards;
    std::vector<bulkload::TelValues> tels;   // in key order, as the loader puts them in
};

inline void sortTels(Rows& rows)
{
    std::sort(rows.tels.begin(), rows.tels.end(), [](const bulkload::TelValues& x, const bulkload::TelValues& y) {
        return x.entryNo != y.entryNo ? x.entryNo < y.entryNo : x.cardNo < y.cardNo;
    });
}

// An empty pair of tables in dir, made afresh.
inline void freshTables(const std::string& dir)
{
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (schema::createTableFile(dir + "/CARDS.DB", schema::Table::cards) != stOk ||
        schema::createTableFile(dir + "/TEL.DB", schema::Table::tel) != stOk) {
        std::fprintf(stderr, "cannot make tables in %s\n", dir.c_str());
        std::exit(1);
    }
}

namespace detail {

constexpr int batchRows = 20;

inline void bindText(sqlite3_stmt* st, int index, const std::string& text)
{
    if (text.empty())
        sqlite3_bind_null(st, index);
    else
        sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

inline void runBatch(sqlite3_stmt* st)
{
    if (sqlite3_step(st) != SQLITE_DONE) {
        std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(st)));
        std::exit(1);
    }
    sqlite3_reset(st);
}

inline sqlite3_stmt* batchStatement(sqlite3* db, const char* table, int columns, int rowsPerStatement)
{
    std::string row = "(?";
    for (int c = 1; c < columns; ++c)
        row += ",?";
    row += ")";
    std::string sql = std::string("INSERT INTO ") + table + " VALUES " + row;
    for (int r = 1; r < rowsPerStatement; ++r)
        sql += "," + row;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    return st;
}

}  // namespace detail

// Seconds to store rows in fresh tables in dir, the files' CHECK constraints evaluated
// or ignored.
inline double sqliteSeconds(const std::string& dir, const Rows& rows, bool checks)
{
    using namespace detail;
    freshTables(dir);
    const auto t = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir + "/CARDS.DB").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string setup = "ATTACH '" + dir + "/TEL.DB' AS tel; PRAGMA main.cache_size=-262144; "
                              "PRAGMA tel.cache_size=-262144; PRAGMA ignore_check_constraints = " +
                              (checks ? "OFF" : "ON") + "; BEGIN IMMEDIATE";
    sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* cards = batchStatement(db, "main.CARDS", 12, batchRows);
    sqlite3_stmt* card = batchStatement(db, "main.CARDS", 12, 1);
    sqlite3_stmt* tels = batchStatement(db, "tel.TEL", 6, batchRows);
    sqlite3_stmt* tel = batchStatement(db, "tel.TEL", 6, 1);
    const auto bindCard = [](sqlite3_stmt* st, int first, const bulkload::CardValues& c) {
        sqlite3_bind_int(st, first, c.cardNo);
        for (int i = 0; i < 11; ++i)
            bindText(st, first + i + 1, c.texts[static_cast<std::size_t>(i)]);
    };
    const auto bindTel = [](sqlite3_stmt* st, int first, const bulkload::TelValues& e) {
        sqlite3_bind_int(st, first, e.entryNo);
        sqlite3_bind_int(st, first + 1, e.cardNo);
        bindText(st, first + 2, e.number);
        bindText(st, first + 3, e.kind);
        bindText(st, first + 4, e.description);
        bindText(st, first + 5, e.isDefault);
    };
    std::size_t i = 0;
    for (; i + batchRows <= rows.cards.size(); i += batchRows) {
        for (int r = 0; r < batchRows; ++r)
            bindCard(cards, r * 12 + 1, rows.cards[i + static_cast<std::size_t>(r)]);
        runBatch(cards);
    }
    for (; i < rows.cards.size(); ++i) {
        bindCard(card, 1, rows.cards[i]);
        runBatch(card);
    }
    for (i = 0; i + batchRows <= rows.tels.size(); i += batchRows) {
        for (int r = 0; r < batchRows; ++r)
            bindTel(tels, r * 6 + 1, rows.tels[i + static_cast<std::size_t>(r)]);
        runBatch(tels);
    }
    for (; i < rows.tels.size(); ++i) {
        bindTel(tel, 1, rows.tels[i]);
        runBatch(tel);
    }
    for (sqlite3_stmt* st : {cards, card, tels, tel})
        sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace sqlitefloor

// SQLite's own cost of storing a set of rows, the floor the loader and the import are
// measured against: the rows through SQLite's C API into fresh tables on a connection
// of its own, 20 rows to a prepared statement, texts bound in place, one transaction;
// all card rows and then all TEL rows in key order, or in the import's chunks.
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

// The rows in the order they go in: every card row at once, then every TEL row; or, in
// chunks as the import writes them (a chunk ends once it holds rowsPerChunk rows of
// either table), each chunk's card rows and then its TEL rows in key order.
struct Order {
    std::vector<const bulkload::CardValues*> cards;
    std::vector<const bulkload::TelValues*> tels;
    std::vector<std::size_t> cardsUpTo, telsUpTo;   // where each chunk ends
};

inline Order inOrder(const Rows& rows, std::size_t rowsPerChunk)
{
    Order order;
    std::vector<const bulkload::TelValues*> byCard;
    for (const bulkload::TelValues& t : rows.tels)
        byCard.push_back(&t);
    std::sort(byCard.begin(), byCard.end(), [](const bulkload::TelValues* x, const bulkload::TelValues* y) {
        return x->cardNo != y->cardNo ? x->cardNo < y->cardNo : x->entryNo < y->entryNo;
    });
    const auto keyOrder = [](const bulkload::TelValues* x, const bulkload::TelValues* y) {
        return x->entryNo != y->entryNo ? x->entryNo < y->entryNo : x->cardNo < y->cardNo;
    };
    std::size_t tel = 0, chunkCards = 0, chunkTels = 0;
    const auto endChunk = [&] {
        std::sort(order.tels.end() - static_cast<std::ptrdiff_t>(chunkTels), order.tels.end(), keyOrder);
        order.cardsUpTo.push_back(order.cards.size());
        order.telsUpTo.push_back(order.tels.size());
        chunkCards = chunkTels = 0;
    };
    for (const bulkload::CardValues& card : rows.cards) {
        order.cards.push_back(&card);
        ++chunkCards;
        for (; tel < byCard.size() && byCard[tel]->cardNo <= card.cardNo; ++tel, ++chunkTels)
            order.tels.push_back(byCard[tel]);
        if (chunkCards >= rowsPerChunk || chunkTels >= rowsPerChunk)
            endChunk();
    }
    if (chunkCards > 0)
        endChunk();
    return order;
}

// Seconds to store rows in fresh tables in dir, the files' CHECK constraints evaluated
// or ignored; rowsPerChunk as inOrder says, 0 for all at once.
inline double sqliteSeconds(const std::string& dir, const Rows& rows, bool checks, std::size_t rowsPerChunk = 0)
{
    using namespace detail;
    const Order order = inOrder(rows, rowsPerChunk == 0 ? rows.cards.size() + rows.tels.size() + 1 : rowsPerChunk);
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
    // Rows from..end of all, batchRows to a statement and the rest one by one.
    const auto store = [](const auto& all, std::size_t from, std::size_t end, sqlite3_stmt* many, sqlite3_stmt* one,
                          int columns, const auto& bind) {
        std::size_t i = from;
        for (; i + batchRows <= end; i += batchRows) {
            for (int r = 0; r < batchRows; ++r)
                bind(many, r * columns + 1, *all[i + static_cast<std::size_t>(r)]);
            runBatch(many);
        }
        for (; i < end; ++i) {
            bind(one, 1, *all[i]);
            runBatch(one);
        }
    };
    std::size_t cardsFrom = 0, telsFrom = 0;
    for (std::size_t chunk = 0; chunk < order.cardsUpTo.size(); ++chunk) {
        store(order.cards, cardsFrom, order.cardsUpTo[chunk], cards, card, 12, bindCard);
        store(order.tels, telsFrom, order.telsUpTo[chunk], tels, tel, 6, bindTel);
        cardsFrom = order.cardsUpTo[chunk];
        telsFrom = order.telsUpTo[chunk];
    }
    for (sqlite3_stmt* st : {cards, card, tels, tel})
        sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace sqlitefloor

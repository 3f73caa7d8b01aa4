// The table tool's bulk load against SQLite's own inserts of the same rows: N sample
// cards (200,000 or the number given) and their entries into fresh tables in one
// transaction, best of three. The floor is the same rows through SQLite's C API with the
// same 20-row statements on a connection of its own, once with the files' CHECK
// constraints evaluated (what the loader asks of the engine) and once with them
// ignored, which shows what those rules cost the engine.
#include "store/bulk/bulkload.h"
#include "store/cards/schema.h"
#include "tools/tables/sampledata.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int batchRows = 20;

struct Rows {
    std::vector<bulkload::CardValues> cards;
    std::vector<bulkload::TelValues> tels;   // in key order, as the loader puts them in
};

Rows sampleRows(long count)
{
    Rows rows;
    SampleCards samples(1);
    bulkload::CardValues card;
    std::vector<bulkload::TelValues> tels;
    for (long i = 1; i <= count; ++i) {
        samples.next(static_cast<std::int32_t>(i), card, tels);
        rows.cards.push_back(card);
        rows.tels.insert(rows.tels.end(), tels.begin(), tels.end());
    }
    std::sort(rows.tels.begin(), rows.tels.end(), [](const bulkload::TelValues& x, const bulkload::TelValues& y) {
        return x.entryNo != y.entryNo ? x.entryNo < y.entryNo : x.cardNo < y.cardNo;
    });
    return rows;
}

void freshTables(const std::string& dir)
{
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (schema::createTableFile(dir + "/CARDS.DB", schema::Table::cards) != stOk ||
        schema::createTableFile(dir + "/TEL.DB", schema::Table::tel) != stOk) {
        std::fprintf(stderr, "cannot make tables in %s\n", dir.c_str());
        std::exit(1);
    }
}

double loaderSeconds(const std::string& dir, const Rows& rows)
{
    freshTables(dir);
    const auto t = Clock::now();
    bulkload::BulkLoader loader;
    if (loader.begin(dir + "/CARDS.DB", dir + "/TEL.DB") != stOk || loader.addCards(rows.cards) != stOk ||
        loader.addTels(rows.tels) != stOk || loader.commit() != stOk) {
        std::fprintf(stderr, "the load failed: %s\n", loader.detail().c_str());
        std::exit(1);
    }
    return secondsSince(t);
}

void bindText(sqlite3_stmt* st, int index, const std::string& text)
{
    if (text.empty())
        sqlite3_bind_null(st, index);
    else
        sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void runBatch(sqlite3_stmt* st)
{
    if (sqlite3_step(st) != SQLITE_DONE) {
        std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(st)));
        std::exit(1);
    }
    sqlite3_reset(st);
}

sqlite3_stmt* batchStatement(sqlite3* db, const char* table, int columns, int rowsPerStatement)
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

double sqliteSeconds(const std::string& dir, const Rows& rows, bool checks)
{
    freshTables(dir);
    const auto t = Clock::now();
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
    return secondsSince(t);
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 200000;
    const std::string dir = (std::filesystem::temp_directory_path() / ("ringlore-bulk-" + std::to_string(getpid())))
                                .string();
    const Rows rows = sampleRows(count);
    double loader = 1e9, checked = 1e9, unchecked = 1e9;
    for (int round = 0; round < 3; ++round) {
        loader = std::min(loader, loaderSeconds(dir, rows));
        checked = std::min(checked, sqliteSeconds(dir, rows, true));
        unchecked = std::min(unchecked, sqliteSeconds(dir, rows, false));
    }
    std::filesystem::remove_all(dir);
    std::printf("bulk load of %ld cards, %zu entries (best of 3)\n", count, rows.tels.size());
    std::printf("  loader                       %8.3f s\n", loader);
    std::printf("  SQLite, CHECK evaluated      %8.3f s   loader ratio %.2fx\n", checked, loader / checked);
    std::printf("  SQLite, CHECK ignored        %8.3f s   loader ratio %.2fx\n", unchecked, loader / unchecked);
    std::printf("  the engine's CHECK cost: %.2fx the unchecked load\n", checked / unchecked);
    return 0;
}

/*
 * Makes a pair of SQLite table files with the store's schema code, then fills and reads them
 * through SQLite's own API, so that tests can compare the store's view with the engine's. Each
 * access opens its own connection and closes it on return, so no lock is held between calls and
 * committed changes of others are seen. Statements given as text are first matched to one of the
 * two files. The text summaries rest on the virtual row readers and so serve other engines' tables
 * too.
 */
#include "tests/support/tablefixture.h"

#include "store/cards/schema.h"
#include "tests/support/shellcommand.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The open flags leave out SQLITE_OPEN_CREATE, so a missing file fails the test instead of
// springing up empty.
struct Db {
    explicit Db(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
        // Waits up to five seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db, 5000);
    }
    ~Db() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

void bindText(sqlite3_stmt* st, int i, const std::string& s)
{
    // Empty text is stored as NULL and colText gives NULL back as empty, so a row survives the
    // round trip unchanged; only query() tells the two apart.
    if (s.empty())
        sqlite3_bind_null(st, i);
    else
        sqlite3_bind_text(st, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

std::string colText(sqlite3_stmt* st, int i)
{
    // The text is asked for before its size, so that the size is that of the UTF-8 form; with it,
    // text holding a NUL stays whole.
    const auto* p = sqlite3_column_text(st, i);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st, i)) : std::string();
}

}  // namespace

TableDir::TableDir(bool create)
{
    std::string tmpl = (fs::temp_directory_path() / "ringlore-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so the path may be used only after
    // this call.
    if (!mkdtemp(tmpl.data()))
        ADD_FAILURE() << "mkdtemp failed";
    dir = tmpl;
    cardsPath = dir + "/CARDS.DB";
    telPath = dir + "/TEL.DB";
    if (create) {
        EXPECT_EQ(schema::createTableFile(cardsPath, schema::Table::cards), stOk);
        EXPECT_EQ(schema::createTableFile(telPath, schema::Table::tel), stOk);
    }
}

TableDir::~TableDir()
{
    std::error_code ec;
    // A test may have made the directory read-only, and then nothing in it could be removed. The
    // error code keeps a failure from throwing out of the destructor.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

void TableDir::addCards(const std::vector<CardRow>& rows)
{
    Db d(cardsPath);
    // Takes the write lock at once rather than at the first insert, and puts all rows in one
    // transaction.
    sqlite3_exec(d.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(d.db, "INSERT INTO CARDS VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr),
              SQLITE_OK) << sqlite3_errmsg(d.db);
    for (const auto& r : rows) {
        sqlite3_bind_int(st, 1, r.cardNo);
        // These follow the table's column order, with the title last. Parameter 1 is the card
        // number, so f[0] goes to parameter 2 and f[10] to 12.
        const std::array<const std::string*, 11> f{&r.firstName, &r.surname, &r.company, &r.tel, &r.address,
                                                   &r.city, &r.province, &r.postalCode, &r.country, &r.notes,
                                                   &r.title};
        for (int i = 0; i < 11; ++i)
            bindText(st, i + 2, *f[i]);
        // A row refused by a constraint fails the test, but the transaction stays open and the
        // other rows still go in.
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(d.db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
}

void TableDir::addTels(const std::vector<TelRow>& rows)
{
    Db d(telPath);
    sqlite3_exec(d.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(d.db, "INSERT INTO TEL VALUES (?,?,?,?,?,?)", -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(d.db);
    for (const auto& r : rows) {
        sqlite3_bind_int(st, 1, r.entryNo);
        sqlite3_bind_int(st, 2, r.cardNo);
        bindText(st, 3, r.number);
        bindText(st, 4, r.kind);
        bindText(st, 5, r.description);
        bindText(st, 6, r.isDefault);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(d.db);
        // Parameters can be bound again only after a reset; the old values need no clearing, as
        // each row binds all six.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
}

std::vector<CardRow> TableDir::cards() const
{
    std::vector<CardRow> out;
    Db d(cardsPath);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d.db, "SELECT * FROM CARDS ORDER BY CardNo", -1, &st, nullptr) != SQLITE_OK) {
        // The ASSERT macros return without a value, which a function with a result cannot do, so
        // the failure is noted and an empty list returned.
        ADD_FAILURE() << sqlite3_errmsg(d.db);
        return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        CardRow r;
        r.cardNo = sqlite3_column_int(st, 0);
        const std::array<std::string*, 11> f{&r.firstName, &r.surname, &r.company, &r.tel, &r.address, &r.city,
                                             &r.province, &r.postalCode, &r.country, &r.notes, &r.title};
        for (int i = 0; i < 11; ++i)
            *f[i] = colText(st, i + 1);
        out.push_back(r);
    }
    sqlite3_finalize(st);
    return out;
}

std::vector<TelRow> TableDir::tels() const
{
    std::vector<TelRow> out;
    Db d(telPath);
    sqlite3_stmt* st = nullptr;
    // The entry number leads the order: 1/1 and 1/2 come before 2/1.
    if (sqlite3_prepare_v2(d.db, "SELECT * FROM TEL ORDER BY EntryNo, CardNo", -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(d.db);
        return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        TelRow r;
        r.entryNo = static_cast<std::int16_t>(sqlite3_column_int(st, 0));
        r.cardNo = sqlite3_column_int(st, 1);
        r.number = colText(st, 2);
        r.kind = colText(st, 3);
        r.description = colText(st, 4);
        r.isDefault = colText(st, 5);
        out.push_back(r);
    }
    sqlite3_finalize(st);
    return out;
}

std::string CardTables::cardsText() const
{
    std::string s;
    // Empty fields keep their blanks, so card 5 with only the first name Anna gives "5 Anna " with
    // a blank at its end.
    for (const auto& r : cards())
        s += (s.empty() ? "" : " | ") + std::to_string(r.cardNo) + " " + r.firstName + " " + r.surname;
    return s;
}

std::string CardTables::telsText() const
{
    std::string s;
    for (const auto& r : tels())
        s += (s.empty() ? "" : " | ") + std::to_string(r.entryNo) + "/" + std::to_string(r.cardNo) + " " +
             r.number + " " + r.kind + " " + r.description + " " + r.isDefault;
    return s;
}

const std::string& TableDir::fileFor(const std::string& sql) const
{
    // Case counts: TEL and TEL_ByCard match, the cards column Tel does not. One match sends the
    // whole string to the telephone file, so a single call cannot reach both tables.
    static const std::regex tel("\\bTEL(_ByCard)?\\b");
    return std::regex_search(sql, tel) ? telPath : cardsPath;
}

void TableDir::exec(const std::string& sql) { execSql(fileFor(sql), sql); }

bool TableDir::tryExec(const std::string& sql)
{
    Db d(fileFor(sql));
    return sqlite3_exec(d.db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string TableDir::query(const std::string& sql)
{
    Db d(fileFor(sql));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(d.db) << "\n" << sql;
        return {};
    }
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // A row of 1, NULL and empty text becomes "1|NULL|".
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            out += (i ? "|" : "") + (sqlite3_column_type(st, i) == SQLITE_NULL ? std::string("NULL") : colText(st, i));
        out += "\n";
    }
    sqlite3_finalize(st);
    return out;
}

void execSql(const std::string& path, const std::string& sql)
{
    Db d(path);
    char* err = nullptr;
    if (sqlite3_exec(d.db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        ADD_FAILURE() << "SQL failed on " << path << ": " << (err ? err : "?") << "\n" << sql;
        sqlite3_free(err);
    }
}

int sqlite3Tool(const std::string& path, const std::string& sql, std::string* out)
{
    // The statements go through a file so that no quoting of them is needed.
    const std::string script = path + ".sql";
    {
        // The stream closes at the end of this block, which writes the script out before the shell
        // reads it.
        std::ofstream f(script);
        f << ".timeout 5000\n" << sql << "\n";
    }
    // Standard error is joined in because runShell collects standard output only.
    const int rc = runShell("sqlite3 -batch " + shellQuoted(path) + " < " + shellQuoted(script) + " 2>&1", out);
    std::remove(script.c_str());
    return rc;
}

std::string fileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Test fixtures: a fresh pair of tables, rows put in and read back straight through the
// engine's own interface (as another program would), and the sqlite3 tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CardRow {
    std::int32_t cardNo = 0;
    std::string firstName, surname, company, tel, address, city, province, postalCode,
        country, notes, title;
};

struct TelRow {
    std::int16_t entryNo = 0;
    std::int32_t cardNo = 0;
    std::string number, kind = "v", description, isDefault = "N";
};

// Rows naming only what a case needs.
inline CardRow cardRow(std::int32_t no, const std::string& first, const std::string& surname = {},
                       const std::string& company = {})
{
    CardRow r;
    r.cardNo = no;
    r.firstName = first;
    r.surname = surname;
    r.company = company;
    return r;
}

inline TelRow telRow(std::int16_t entryNo, std::int32_t cardNo, const std::string& number,
                     const std::string& kind = "v", const std::string& description = {},
                     bool isDefault = false)
{
    TelRow r;
    r.entryNo = entryNo;
    r.cardNo = cardNo;
    r.number = number;
    r.kind = kind;
    r.description = description;
    r.isDefault = isDefault ? "Y" : "N";
    return r;
}

// A fresh pair of card tables on one engine, filled and read back as another program
// (another user) would, beside the store.
class CardTables {
public:
    virtual ~CardTables() = default;

    std::string cardsPath, telPath;

    virtual void addCards(const std::vector<CardRow>& rows) = 0;
    virtual void addTels(const std::vector<TelRow>& rows) = 0;
    virtual std::vector<CardRow> cards() const = 0;   // in key order
    virtual std::vector<TelRow> tels() const = 0;     // in key order
    // Statements run as another user: written with the tables' names CARDS and TEL and
    // their column names as in the table files; fails the test on an error.
    virtual void exec(const std::string& sql) = 0;
    // The same, but false on an error (for statements that the tables refuse).
    virtual bool tryExec(const std::string& sql) = 0;
    // A query's rows, one a line, columns joined by '|', NULL as "NULL".
    virtual std::string query(const std::string& sql) = 0;

    // "1 Anna Smith | 2 Bob Stone": card number, first name, surname.
    std::string cardsText() const;
    // "1/7 555-0101 v Home Y | ...": entry/card, number, kind, description, default.
    std::string telsText() const;
};

class TableDir : public CardTables {
public:
    // Makes the directory; with create, empty CARDS.DB and TEL.DB in it.
    explicit TableDir(bool create = true);
    ~TableDir() override;
    TableDir(const TableDir&) = delete;
    TableDir& operator=(const TableDir&) = delete;

    std::string dir;

    void addCards(const std::vector<CardRow>& rows) override;
    void addTels(const std::vector<TelRow>& rows) override;
    std::vector<CardRow> cards() const override;
    std::vector<TelRow> tels() const override;
    // Each statement goes to the file its table lies in.
    void exec(const std::string& sql) override;
    bool tryExec(const std::string& sql) override;
    std::string query(const std::string& sql) override;

private:
    const std::string& fileFor(const std::string& sql) const;
};

// Runs statements on a table file through SQLite's C API (another connection); fails the
// test on an error.
void execSql(const std::string& path, const std::string& sql);
// Runs the sqlite3 command-line tool on path with sql; returns its exit status, and its
// output in out when given.
int sqlite3Tool(const std::string& path, const std::string& sql, std::string* out = nullptr);
std::string fileBytes(const std::string& path);

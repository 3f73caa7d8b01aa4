#include "store/engine/pg/pgschema.h"

#include "store/cards/tablelayout.h"

#include <utility>
#include <vector>

namespace store_detail {

namespace {

// The server's types carry the file's rules: varchar(n) counts characters, smallint
// and integer are the 16- and 32-bit ranges; keys are never NULL.
Retcode createTable(PgConnection& conn, schema::Table table, const std::string& quotedName, std::string& sql)
{
    sql += "CREATE TABLE " + quotedName + " (";
    std::string key;
    for (const ColumnSpec& c : layoutOf(table)) {
        std::string col;
        if (Retcode rc = conn.quoteIdentifier(c.name, col); rc != stOk)
            return rc;
        if (c.bits)
            sql += col + (c.bits == 16 ? " smallint" : " integer") + (c.keyPos ? " NOT NULL" : "");
        else
            sql += col + " varchar(" + std::to_string(c.width) + ")";
        sql += ", ";
    }
    for (int pos = 1; pos <= 2; ++pos)
        for (const ColumnSpec& c : layoutOf(table))
            if (c.keyPos == pos) {
                std::string col;
                if (Retcode rc = conn.quoteIdentifier(c.name, col); rc != stOk)
                    return rc;
                key += (key.empty() ? "" : ", ") + col;
            }
    sql += "PRIMARY KEY (" + key + "));\n";
    return stOk;
}

// The secondary index: a card's entries without walking TEL's key (EntryNo, CardNo).
Retcode cardIndex(PgConnection& conn, const std::string& quotedTel, std::string& sql)
{
    std::string indexCols;
    for (const char* want : {"CardNo", "EntryNo"})
        for (const ColumnSpec& c : layoutOf(schema::Table::tel))
            if (std::string(c.name) == want) {
                std::string col;
                if (Retcode rc = conn.quoteIdentifier(c.name, col); rc != stOk)
                    return rc;
                indexCols += (indexCols.empty() ? "" : ", ") + col;
            }
    sql += "CREATE INDEX ON " + quotedTel + " (" + indexCols + ");\n";
    return stOk;
}

// Every client LISTENs on its tables' channels; the server tells them of each commit
// that wrote a table, and no client needs to ask.
constexpr const char* notifyFunction =
    "CREATE OR REPLACE FUNCTION ringlore_notify_change() RETURNS trigger LANGUAGE plpgsql AS "
    "$body$ BEGIN PERFORM pg_catalog.pg_notify(TG_TABLE_NAME, ''); RETURN NULL; END $body$;\n";

std::string notifyTrigger(const std::string& quotedName)
{
    return "CREATE TRIGGER ringlore_notify AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + quotedName +
           " FOR EACH STATEMENT EXECUTE FUNCTION ringlore_notify_change();\n";
}

// Lock ids are small and never reused while the name is registered; a name made again
// (its table dropped by hand) keeps its id.
constexpr const char* registrySql =
    "CREATE TABLE IF NOT EXISTS ringlore_tables (name varchar(63) PRIMARY KEY, "
    "kind varchar(5) NOT NULL CHECK (kind IN ('cards', 'tel')), "
    "id smallint NOT NULL UNIQUE CHECK (id > 0));\n";

// All of it in one transaction: a refusal leaves nothing made.
Retcode createAll(PgConnection& conn, const std::vector<std::pair<schema::Table, std::string>>& tables,
                  bool withCardIndex)
{
    std::string sql;
    for (const auto& [kind, name] : tables) {
        std::string quoted;
        if (Retcode rc = conn.quoteIdentifier(name, quoted); rc != stOk)
            return rc;
        if (Retcode rc = createTable(conn, kind, quoted, sql); rc != stOk)
            return rc;
        if (kind == schema::Table::tel && withCardIndex)
            if (Retcode rc = cardIndex(conn, quoted, sql); rc != stOk)
                return rc;
    }
    sql += notifyFunction;
    for (const auto& [kind, name] : tables) {
        std::string quoted;
        if (Retcode rc = conn.quoteIdentifier(name, quoted); rc != stOk)
            return rc;
        sql += notifyTrigger(quoted);
    }
    sql += registrySql;
    if (Retcode rc = conn.exec("BEGIN"); rc != stOk)
        return rc;
    Retcode rc = conn.exec(sql);
    PgStatement registerName(
        "INSERT INTO ringlore_tables (name, kind, id) "
        "SELECT $1::varchar, $2::varchar, coalesce(max(id), 0) + 1 FROM ringlore_tables "
        "ON CONFLICT (name) DO UPDATE SET kind = EXCLUDED.kind");
    for (const auto& [kind, name] : tables) {
        if (rc != stOk)
            break;
        PgParams p;
        p.text(name);
        p.text(kind == schema::Table::tel ? "tel" : "cards");
        PgResult r;
        rc = registerName.run(conn, p, r);
    }
    if (rc == stOk)
        rc = conn.exec("COMMIT");
    if (rc != stOk)
        (void)conn.exec("ROLLBACK");   // the failure is the one to report
    return rc;
}

}  // namespace

Retcode pgCreateTables(PgConnection& conn, const std::string& cardsName, const std::string& telName)
{
    if (cardsName == telName)
        return stBadPath;
    return createAll(conn, {{schema::Table::cards, cardsName}, {schema::Table::tel, telName}}, true);
}

Retcode pgCreateTable(PgConnection& conn, schema::Table kind, const std::string& name, bool withCardIndex)
{
    return createAll(conn, {{kind, name}}, withCardIndex);
}

bool pgIsTelTableName(const std::string& name)
{
    return name == "tel" || (name.size() > 4 && name.compare(name.size() - 4, 4, "_tel") == 0);
}

Retcode pgAddCardIndex(PgConnection& conn, const std::string& telName)
{
    std::string quoted, sql;
    if (Retcode rc = conn.quoteIdentifier(telName, quoted); rc != stOk)
        return rc;
    if (Retcode rc = cardIndex(conn, quoted, sql); rc != stOk)
        return rc;
    return conn.exec(sql);
}

}  // namespace store_detail

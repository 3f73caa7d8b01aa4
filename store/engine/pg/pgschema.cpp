#include "store/engine/pg/pgschema.h"

#include "store/cards/tablelayout.h"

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

}  // namespace

Retcode pgCreateTables(PgConnection& conn, const std::string& cardsName, const std::string& telName)
{
    if (cardsName == telName)
        return stBadPath;
    std::string cards, tel;
    if (Retcode rc = conn.quoteIdentifier(cardsName, cards); rc != stOk)
        return rc;
    if (Retcode rc = conn.quoteIdentifier(telName, tel); rc != stOk)
        return rc;

    std::string sql;
    if (Retcode rc = createTable(conn, schema::Table::cards, cards, sql); rc != stOk)
        return rc;
    if (Retcode rc = createTable(conn, schema::Table::tel, tel, sql); rc != stOk)
        return rc;
    // The secondary index: a card's entries without walking TEL's key (EntryNo, CardNo).
    std::string indexCols;
    for (const char* want : {"CardNo", "EntryNo"})
        for (const ColumnSpec& c : layoutOf(schema::Table::tel))
            if (std::string(c.name) == want) {
                std::string col;
                if (Retcode rc = conn.quoteIdentifier(c.name, col); rc != stOk)
                    return rc;
                indexCols += (indexCols.empty() ? "" : ", ") + col;
            }
    sql += "CREATE INDEX ON " + tel + " (" + indexCols + ");\n";
    sql += notifyFunction + notifyTrigger(cards) + notifyTrigger(tel);
    // One simple query of several statements is one transaction: all of it or nothing.
    return conn.exec(sql);
}

}  // namespace store_detail

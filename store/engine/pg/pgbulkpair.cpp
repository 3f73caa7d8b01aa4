/*
 * Opens one connection for a cards table and its telephone table and compares both with the layout
 * the store expects. openPair runs the steps in order: parse the paths, connect, quote the names,
 * then check each table against the server's catalog. Later steps rely on the quoted names, which
 * serve both as SQL text and as catalog lookups. A failed step leaves its path and reason in
 * failedPath_ and detail_.
 */
#include "store/engine/pg/pgbulkpair.h"

#include "store/cards/tablelayout.h"
#include "store/engine/pg/pgbulkpath.h"

#include <vector>

namespace bulkload {

using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

namespace {

// The server's description of a column as the store makes it.
std::string serverType(const store_detail::ColumnSpec& c)
{
    // The result is compared as text with the server's format_type, so the spelling must match
    // exactly: 16 bits give smallint, other nonzero bits integer, and no bits with width 30
    // character varying(30).
    if (c.bits)
        return c.bits == 16 ? "smallint" : "integer";
    return "character varying(" + std::to_string(c.width) + ")";
}

// The first line of the server's text, without its severity: "duplicate key value ...".
std::string firstLine(const std::string& message)
{
    // A message without a line break is kept whole, as substr then runs to the end. With one,
    // ERROR:  duplicate key value followed by a DETAIL line becomes just duplicate key value.
    std::string s = message.substr(0, message.find('\n'));
    for (const char* severity : {"ERROR:  ", "FATAL:  "})
        if (s.starts_with(severity))
            s.erase(0, std::string(severity).size());
    return s;
}

}  // namespace

// The message is copied at once, so openPair can close the session afterwards and the reason can
// still be read.
Retcode PgTablePair::fail(Retcode status, const std::string& path)
{
    failedPath_ = path;
    detail_ = firstLine(conn_.lastMessage());
    return status;
}

Retcode PgTablePair::execOnPair(const char* sql)
{
    const Retcode rc = conn_.exec(sql);
    return rc == stOk ? rc : fail(rc, cardsPath_ + " / " + telPath_);
}

Retcode PgTablePair::parsePair(const std::string& cardsPath, const std::string& telPath,
                               store_detail::PgTablePath& cards, store_detail::PgTablePath& tel)
{
    failedPath_.clear();
    detail_.clear();
    // Set before parsing, so that a path that fails to parse can already be named in its shown
    // form.
    cardsPath_ = store_detail::pgShownPath(cardsPath);
    telPath_ = store_detail::pgShownPath(telPath);
    if (const Retcode rc = store_detail::parsePgTablePath(cardsPath, store_detail::pgDefaultCardsTable, cards, detail_);
        rc != stOk) {
        failedPath_ = cardsPath_;
        return rc;
    }
    // The cards path has to be parsed first, because the telephone table's default name is derived
    // from the cards table's.
    if (const Retcode rc = store_detail::parsePgTablePath(telPath, store_detail::pgTelTableOf(cards.table), tel, detail_);
        rc != stOk) {
        failedPath_ = telPath_;
        return rc;
    }
    // One session serves both tables, and one transaction can cover them only within the same
    // database.
    if (tel.conninfo != cards.conninfo) {
        failedPath_ = telPath_;
        detail_ = "the telephone table must be in the cards table's database";
        return stBadPath;
    }
    if (tel.table == cards.table) {
        failedPath_ = cardsPath_;
        detail_ = "the cards table and the telephone table are one table";
        return stBadPath;
    }
    return stOk;
}

Retcode PgTablePair::openPair(const std::string& cardsPath, const std::string& telPath, bool write)
{
    closePair();
    store_detail::PgTablePath cards, tel;
    if (const Retcode rc = parsePair(cardsPath, telPath, cards, tel); rc != stOk)
        return rc;
    cardsName_ = cards.table;
    telName_ = tel.table;

    if (const Retcode rc = conn_.open(cards.conninfo); rc != stOk)
        return fail(rc, cardsPath_);
    Retcode rc = conn_.quoteIdentifier(cardsName_, cardsTable_);
    if (rc != stOk) {
        // The reason is set by hand here, since the name was refused without a server message to
        // quote.
        closePair();
        failedPath_ = cardsPath_;
        detail_ = "the table's name cannot be used";
        return rc;
    }
    rc = conn_.quoteIdentifier(telName_, telTable_);
    if (rc != stOk) {
        closePair();
        failedPath_ = telPath_;
        detail_ = "the table's name cannot be used";
        return rc;
    }
    rc = checkTable(schema::Table::cards, cardsTable_, cardsPath_, write);
    // The telephone table is looked at only when the cards table passed, so the first failure is
    // the one reported.
    if (rc == stOk)
        rc = checkTable(schema::Table::tel, telTable_, telPath_, write);
    if (rc != stOk)
        closePair();
    return rc;
}

// Partial and expression indexes are left out, and so are invalid ones. The column names are
// compared in index order, so (EntryNo, CardNo) does not count, nor does an index with INCLUDE
// columns, whose names make the array longer than two.
Retcode PgTablePair::findTelCardIndex(bool& found)
{
    found = false;
    PgStatement st(
        "SELECT count(*) FROM pg_catalog.pg_index i "
        "WHERE i.indrelid = pg_catalog.to_regclass($1) AND i.indisvalid AND i.indpred IS NULL "
        "AND i.indexprs IS NULL AND i.indnkeyatts = 2 "
        "AND (SELECT array_agg(a.attname::text ORDER BY k.n) FROM unnest(i.indkey) WITH ORDINALITY k(att, n) "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.att) = ARRAY[$2, $3]");
    PgParams params;
    // to_regclass reads its text as an SQL identifier, so the quoted name is bound; unquoted,
    // capitals would be folded to lower case.
    params.text(telTable_);
    params.text("CardNo");
    params.text("EntryNo");
    PgResult r;
    if (const Retcode rc = st.run(conn_, params, r); rc != stOk)
        return fail(rc, telPath_);
    found = r.intAt(0, 0) > 0;
    return stOk;
}

// The table holds the fields, types and key the store's cursors expect, in order.
Retcode PgTablePair::checkTable(schema::Table table, const std::string& name, const std::string& path, bool write)
{
    // One row comes back per live column, in table order. The left join keeps the columns of a
    // table without a primary key, so that it fails as a wrong structure and not as a missing
    // table. Key positions count from 1, and columns outside the key get 0: a key on EntryNo,
    // CardNo gives them 1 and 2.
    static const char* const describe =
        "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
        "coalesce((SELECT k.n FROM unnest(i.indkey) WITH ORDINALITY k(att, n) WHERE k.att = a.attnum), 0), "
        "pg_catalog.has_table_privilege(a.attrelid, 'INSERT') "
        "FROM pg_catalog.pg_attribute a "
        "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
        "WHERE a.attrelid = pg_catalog.to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";
    PgStatement st(describe);
    PgParams params;
    params.text(name);
    PgResult r;
    if (const Retcode rc = st.run(conn_, params, r); rc != stOk)
        return fail(rc, path);
    const auto& expected = store_detail::layoutOf(table);
    // to_regclass yields NULL for an unknown name, which matches no column, so an absent table
    // shows as no rows.
    if (r.rows() == 0) {
        failedPath_ = path;
        detail_ = "no table " + name + " in the database";
        return stFileNotFound;
    }
    // The counts are compared first, which also keeps the index into expected within range in the
    // loop.
    bool matches = r.rows() == static_cast<int>(expected.size());
    std::string text;
    for (int i = 0; matches && i < r.rows(); ++i) {
        const auto& c = expected[static_cast<std::size_t>(i)];
        r.textAt(i, 0, text);
        matches = text == c.name;
        r.textAt(i, 1, text);
        matches = matches && text == serverType(c) && r.intAt(i, 2) == c.keyPos;
    }
    if (!matches) {
        failedPath_ = path;
        detail_ = "table " + name + " has not the fields, types or key it should";
        return stWrongStructure;
    }
    // The privilege concerns the whole table and is the same in every row, so the first will do; t
    // is the server's text for true.
    r.textAt(0, 3, text);
    if (write && text != "t") {
        failedPath_ = path;
        detail_ = "this user may not add rows to " + name;
        return stReadOnlyFile;
    }
    return stOk;
}

}  // namespace bulkload

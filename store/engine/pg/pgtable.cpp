/*
 * Reads and writes one PostgreSQL table through SQL built from the table's checked layout. attach
 * comes first: it compares the server's columns with the expected ones, settles the row orders,
 * builds the statement texts and starts listening for changes. After that a row operation binds
 * its keys or values, goes through run or write, which put the session's ready and after around
 * the statement, and decodes the result into a RowPage or a Values. A long walk also leaves the
 * query for its next page under way; ahead_ remembers it, and ownWrites_ tells whether this handle
 * has written since.
 */
#include "store/engine/pg/pgtable.h"

#include "store/engine/pg/pgsession.h"
#include "store/cards/tablelayout.h"
#include "store/engine/utf8.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace store_detail {

namespace {

// Takes the length from the caller, so the text needs no terminator. from_chars leaves v alone
// when it finds no number or one too large, so such text reads as 0.
std::int64_t parseInt(const char* text, int length)
{
    std::int64_t v = 0;
    std::from_chars(text, text + length, v);
    return v;
}

// The server's own name of a layout column's type.
std::string serverType(const ColumnSpec& c)
{
    // The spelling must be exactly what format_type returns, since readLayout compares the two as
    // strings: a text column of width 30 has to read "character varying(30)". Any non-zero bits
    // other than 16 stands for a four-byte integer.
    if (c.bits)
        return c.bits == 16 ? "smallint" : "integer";
    return "character varying(" + std::to_string(c.width) + ")";
}

}  // namespace

// The session is held by plain pointer and so has to outlive the table. No layout and no statement
// exists yet; attach supplies them.
PgTable::PgTable(PgSession& session, std::string name, std::string path, std::uint16_t lockId)
    : session_(&session), name_(std::move(name)), path_(std::move(path)), locks_(session.connection(), lockId),
      lockId_(lockId)
{
}

// ready comes first because it may open a lost connection anew; after sees the outcome, so that a
// loss met here is noted for the whole session.
Retcode PgTable::run(PgStatement& s, const PgParams& p, PgResult& r)
{
    if (Retcode rc = session_->ready(false); rc != stOk)
        return rc;
    return session_->after(s.run(session_->connection(), p, r));
}

// Runs a changing statement. rowsAdded is the change in the row count if it succeeds, for the
// table's own tally; a caller that learns the number only from the result passes 0 and adjusts the
// tally itself.
Retcode PgTable::write(PgStatement& s, const PgParams& p, PgResult& r, int rowsAdded)
{
    if (Retcode rc = session_->ready(true); rc != stOk)
        return rc;
    PgConnection& conn = session_->connection();
    const bool inside = session_->inTransaction();
    // PostgreSQL refuses all further work in a transaction after one failed statement. The
    // savepoint confines a failure, a duplicate key for instance, to this write, so the caller's
    // earlier changes stand and the transaction can go on.
    if (inside)
        if (Retcode rc = session_->after(conn.exec("SAVEPOINT ringlore_write")); rc != stOk)
            return rc;
    Retcode rc = s.run(conn, p, r);
    if (inside) {
        // ROLLBACK TO undoes the work but keeps the savepoint, hence the RELEASE after it. The
        // cleanup's own result is dropped so that the caller gets the reason the write failed; on
        // a lost connection there is nothing left to clean up. If the RELEASE after a good write
        // fails, that failure becomes the write's result.
        if (rc == stOk)
            rc = conn.exec("RELEASE ringlore_write");
        else if (conn.isUsable())
            (void)conn.exec("ROLLBACK TO ringlore_write; RELEASE ringlore_write");
    }
    rc = session_->after(rc);
    if (rc == stOk) {
        // Makes any page read ahead before this write stale: takeAhead compares this counter with
        // the value stamped when the query was sent.
        ++ownWrites_;
        ownRowsAdded_ += rowsAdded;
    } else if (rc == stConnectionLost) {
        noteRollback();   // whether it went in before the loss is not known: count again
    }
    return rc;
}

// Accepts the table only if its columns agree with the expected layout in number, order, name,
// type and place in the primary key. attnums receives the server's column numbers in field order,
// and info_ is set once everything has matched.
Retcode PgTable::readLayout(std::int64_t oid, schema::Table kind, std::vector<int>& attnums)
{
    // The last column is the 1-based place in the primary key, 0 for a column outside it. The left
    // join keeps the columns of a table without a primary key, which then fail on their key
    // position. Dropped columns stay in pg_attribute and have to be filtered out.
    PgStatement cols(
        "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnum, "
        "coalesce((SELECT k.n FROM unnest(i.indkey) WITH ORDINALITY k(att, n) WHERE k.att = a.attnum), 0) "
        "FROM pg_catalog.pg_attribute a "
        "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
        "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
    PgParams p;
    p.integer(oid);
    PgResult r;
    if (Retcode rc = run(cols, p, r); rc != stOk)
        return rc;
    const auto& expected = layoutOf(kind);
    // Beyond catching missing or extra columns, this keeps expected[i] in the loop below within
    // bounds.
    if (static_cast<std::size_t>(r.rows()) != expected.size())
        return stWrongStructure;
    auto info = std::make_shared<TableInfo>();
    info->kind = kind;
    std::string name, type;
    for (int i = 0; i < r.rows(); ++i) {
        const ColumnSpec& want = expected[static_cast<std::size_t>(i)];
        r.textAt(i, 0, name);
        r.textAt(i, 1, type);
        if (name != want.name || type != serverType(want) || r.intAt(i, 3) != want.keyPos)
            return stWrongStructure;
        FieldInfo f;
        f.name = name;
        f.declType = want.declType;
        f.width = want.width;
        f.bits = want.bits;
        info->fields.push_back(std::move(f));
        // Not simply i + 1: a column dropped earlier leaves a gap in the numbers, so three fields
        // may carry 1, 2 and 4. findCardIndex needs the real ones.
        attnums.push_back(static_cast<int>(r.intAt(i, 2)));
    }
    // Collects key fields by their place in the key, not by column order. If field 3 is first in
    // the key and field 0 second, keyFields becomes {3, 0}. Key places beyond 2 are not looked
    // for.
    for (int pos = 1; pos <= 2; ++pos)
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (expected[i].keyPos == pos)
                info->keyFields.push_back(static_cast<unsigned>(i));
    info_ = std::move(info);
    return stOk;
}

// Whether TEL has a plain btree index on exactly card number then entry number (a
// partial one, or one on other fields, does not serve every row in that order).
Retcode PgTable::findCardIndex(std::int64_t oid, const std::vector<int>& attnums, bool& found)
{
    // indkey as text is the index's column numbers separated by spaces, so the comparison is
    // exact: columns 2 and 3 give "2 3", which neither "3 2" nor "2 3 4" equals.
    PgStatement index(
        "SELECT 1 FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid "
        "JOIN pg_catalog.pg_am am ON am.oid = c.relam "
        "WHERE i.indrelid = $1::oid AND am.amname = 'btree' AND i.indisvalid AND i.indpred IS NULL "
        "AND i.indexprs IS NULL AND i.indkey::text = $2::text LIMIT 1");
    PgParams p;
    p.integer(oid);
    // The tf constants count fields from 1, attnums from 0.
    p.text(std::to_string(attnums[schema::tfCardNo - 1]) + " " + std::to_string(attnums[schema::tfEntryNo - 1]));
    PgResult r;
    if (Retcode rc = run(index, p, r); rc != stOk)
        return rc;
    found = r.rows() > 0;
    return stOk;
}

// The steps depend on each other: the statements need the quoted name, the layout and the orders,
// and the orders need the key fields and column numbers that readLayout found. A failure after the
// layout was read clears info_ again, so that the table does not pass for an open one.
Retcode PgTable::attach(std::int64_t oid, schema::Table kind)
{
    if (Retcode rc = session_->connection().quoteIdentifier(name_, quoted_); rc != stOk)
        return rc;
    std::vector<int> attnums;
    if (Retcode rc = readLayout(oid, kind, attnums); rc != stOk) {
        info_.reset();
        return rc;
    }
    // Order 0 is the primary key. Order 1 exists for TEL alone, and then only if the server has an
    // index to serve it; the index argument of the other methods counts these orders.
    std::vector<std::vector<unsigned>> orders{info_->keyFields};
    if (kind == schema::Table::tel) {
        bool cardIndex = false;
        if (Retcode rc = findCardIndex(oid, attnums, cardIndex); rc != stOk) {
            info_.reset();
            return rc;
        }
        if (cardIndex)
            orders.push_back({schema::tfCardNo - 1, schema::tfEntryNo - 1});
    }
    for (const auto& fields : orders) {
        auto order = std::make_unique<RowOrder>();
        order->set(fields, info_->keyFields);
        orders_.push_back(std::move(order));
    }
    prepareStatements();
    if (Retcode rc = session_->after(session_->connection().listen(name_)); rc != stOk) {
        info_.reset();
        return rc;
    }
    return stOk;
}

std::string PgTable::column(unsigned field) const { return "\"" + info_->fields[field].name + "\""; }

// Keys are bound with their column's own type, so that the key's index serves.
std::string PgTable::keyParam(unsigned field, int n) const
{
    return "$" + std::to_string(n) + (info_->fields[field].bits == 16 ? "::smallint" : "::integer");
}

// The same direction goes after every column, which makes a backward walk the exact reverse of a
// forward one. With an empty dir the list serves as the left side of a row comparison too.
std::string PgTable::orderColumns(int index, const char* dir) const
{
    std::string s;
    for (unsigned f : orders_[static_cast<std::size_t>(index)]->fields)
        s += (s.empty() ? "" : ", ") + column(f) + dir;
    return s;
}

// The parameters of an order's first count fields, numbered from first.
std::string PgTable::orderParams(int index, int first, std::size_t count) const
{
    std::string s;
    const auto& fields = orders_[static_cast<std::size_t>(index)]->fields;
    for (std::size_t i = 0; i < count; ++i)
        s += (i ? ", " : "") + keyParam(fields[i], first + static_cast<int>(i));
    return s;
}

// Builds the texts that depend on the layout and orders alone; those that also depend on a page
// size or a set of columns are made on first use. The parameter numbers fixed here are a contract
// with bindValues and bindKey, which bind by position.
void PgTable::prepareStatements()
{
    std::string params, sets, key, keyParams;
    const auto n = info_->fields.size();
    cols_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string c = column(static_cast<unsigned>(i));
        cols_ += (i ? ", " : "") + c;
        params += (i ? ", $" : "$") + std::to_string(i + 1);
        sets += (i ? ", " : "") + c + " = $" + std::to_string(i + 1);
    }
    for (std::size_t i = 0; i < keyCount(); ++i) {
        key += (i ? ", " : "") + column(info_->keyFields[i]);
        keyParams += (i ? ", " : "") + keyParam(info_->keyFields[i], static_cast<int>(i) + 1);
    }
    // In the update the new values take $1 to $n and the old key follows. With five fields and a
    // two-field key, the key is $6 and $7, so update must bind the values before the key.
    std::string updateKey;
    for (std::size_t i = 0; i < keyCount(); ++i)
        updateKey += (i ? ", " : "") + keyParam(info_->keyFields[i], static_cast<int>(n + i) + 1);
    const std::string byKey = " WHERE (" + key + ") = (" + keyParams + ")";
    auto make = [](std::string sql) { return std::make_unique<PgStatement>(std::move(sql)); };
    count_ = make("SELECT count(*) FROM " + quoted_);
    fetchRow_ = make("SELECT " + cols_ + " FROM " + quoted_ + byKey);
    exists_ = make("SELECT 1 FROM " + quoted_ + byKey);
    anyRow_ = make("SELECT 1 FROM " + quoted_ + " LIMIT 1");
    insert_ = make("INSERT INTO " + quoted_ + " (" + cols_ + ") VALUES (" + params + ")");
    update_ = make("UPDATE " + quoted_ + " SET " + sets + " WHERE (" + key + ") = (" + updateKey + ")");
    for (std::size_t i = 0; i < orders_.size(); ++i) {
        RowOrder& order = *orders_[i];
        const int index = static_cast<int>(i);
        // The rows after the deleted one, in this order, read in the same statement: its
        // snapshot still holds the row, which the strict comparison leaves out.
        std::string after;
        // The key is bound in primary key order, whatever order is asked about. For a primary key
        // (a, b) and an order (b, a), primaryPos is {1, 0} and the list comes out as $2, $1, each
        // with its type.
        for (std::size_t k = 0; k < order.fields.size(); ++k)
            after += (k ? ", " : "") + keyParam(order.fields[k], static_cast<int>(order.primaryPos[k]) + 1);
        // Returns one row whether or not anything was deleted: the number of rows deleted, then
        // whether any row follows in this order. remove reads both from it.
        order.remove = make("WITH gone AS (DELETE FROM " + quoted_ + byKey + " RETURNING 1) SELECT (SELECT count(*) FROM gone), EXISTS (SELECT 1 FROM " +
                            quoted_ + " WHERE (" + orderColumns(index) + ") > (" + after + "))");
        // The cached texts contain the table's name and columns, so they must not outlive a
        // rebuild.
        order.searchOpen.clear();
        std::string whole;
        for (std::size_t j = 0; j < order.fields.size(); ++j)
            whole += (j ? ", " : "") + column(order.fields[j]);
        order.searchWhole = make("SELECT " + cols_ + " FROM " + quoted_ + " WHERE (" + whole + ") = (" +
                                 orderParams(index, 1, order.fields.size()) + ")");
    }
    pages_.clear();
}

// Page sizes are written into the statements rather than bound: with LIMIT as a parameter
// the server never settles on a cached plan and plans again at every run. The cursor asks
// for a handful of sizes, so each gets a statement of its own.
PgStatement& PgTable::searchStatement(RowOrder& order, int index, std::size_t n, int rows)
{
    // A new entry starts out null and is filled below. The comparison is >= and not =, so that one
    // query finds the first match and reads on from there: n = 1 and 20 rows gives the 20 rows
    // from the first whose leading field is at least $1. The caller has to check that the first
    // row really matches.
    auto& s = order.searchOpen[{n, rows}];
    if (!s) {
        std::string prefix;
        for (std::size_t j = 0; j < n; ++j)
            prefix += (j ? ", " : "") + column(order.fields[j]);
        s = std::make_unique<PgStatement>("SELECT " + cols_ + " FROM " + quoted_ + " WHERE (" + prefix + ") >= (" +
                                          orderParams(index, 1, n) + ") ORDER BY " + orderColumns(index) + " LIMIT " +
                                          std::to_string(rows));
    }
    return *s;
}

// Returns the four walk statements for one order, set of columns and page size. They are made
// together, so forwardFrom being set means that all four are there.
PgTable::PageStatements& PgTable::pageStatements(int index, std::uint64_t mask, int rows)
{
    PageStatements& ps = pages_[{index, mask, rows}];
    if (ps.forwardFrom)
        return ps;
    // Columns go in ascending field order: mask binary 1011 selects fields 0, 1 and 3 as result
    // columns 0, 1 and 2. readRows relies on this when it takes column c for heldFields[c].
    std::string cols;
    for (std::size_t f = 0; f < info_->fields.size(); ++f)
        if (mask & (std::uint64_t{1} << f))
            cols += (cols.empty() ? "" : ", ") + column(static_cast<unsigned>(f));
    const std::string base = "SELECT " + cols + " FROM " + quoted_;
    const std::string key = "(" + orderColumns(index) + ")";
    const std::string params = "(" + orderParams(index, 1, keyCount()) + ")";
    const std::string limit = " LIMIT " + std::to_string(rows);
    const std::string asc = " ORDER BY " + orderColumns(index), desc = " ORDER BY " + orderColumns(index, " DESC");
    // The strict comparison leaves out the start key itself, the row the caller already has.
    // Backward pages arrive in descending order, nearest row first, so LIMIT cuts off the far end
    // and not the near one.
    ps.forwardFrom = std::make_unique<PgStatement>(base + " WHERE " + key + " > " + params + asc + limit);
    ps.forwardAll = std::make_unique<PgStatement>(base + asc + limit);
    ps.backwardFrom = std::make_unique<PgStatement>(base + " WHERE " + key + " < " + params + desc + limit);
    ps.backwardAll = std::make_unique<PgStatement>(base + desc + limit);
    return ps;
}

// The sign is tested before the cast, which would turn a negative index into a huge one.
const KeyOrder* PgTable::keyOrder(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < orders_.size() ? orders_[static_cast<std::size_t>(index)].get()
                                                                          : nullptr;
}

// Binds the fields in the order the key holds them. That must be the order the statement numbers
// them in: primary key order for fetchRow, exists, update and remove, the walk's own order for
// fillPage.
void PgTable::bindKey(PgParams& p, const Key& key) const
{
    for (std::size_t i = 0; i < keyCount(); ++i)
        p.integer(key[i]);
}

// Blank values and empty text both go in as NULL, so the two cannot be told apart once stored;
// readRow gives either back as blank. Every field takes a parameter, even a blank one, to keep the
// numbering in step.
void PgTable::bindValues(PgParams& p, const Values& values) const
{
    for (const auto& v : values) {
        if (v.kind == BRecord::Value::integer)
            p.integer(v.number);
        else if (v.kind == BRecord::Value::text && !v.str.empty())
            p.text(v.str);
        else
            p.null();
    }
}

// The server tells of other sessions' commits on the table's channel; reading what has
// arrived on the socket costs no round trip, so a poll is as cheap as a plain call.
Retcode PgTable::dataVersion(std::int64_t& version, bool poll)
{
    // Set before anything can fail, so that a caller who gets an error still holds the last known
    // version.
    version = version_;
    if (!attached())
        return stCursorNotOpen;
    if (Retcode rc = session_->ready(false, poll); rc != stOk)
        return rc;
    bool changed = false;
    if (Retcode rc = session_->after(session_->connection().hasChanged(name_, changed)); rc != stOk)
        return rc;
    // One step however many notices have come in: the number tells that something changed, not how
    // much.
    if (changed)
        ++version_;
    version = version_;
    return stOk;
}

Retcode PgTable::count(std::int32_t& rows)
{
    rows = 0;
    if (!attached())
        return stCursorNotOpen;
    PgResult r;
    if (Retcode rc = run(*count_, PgParams{}, r); rc != stOk)
        return rc;
    rows = static_cast<std::int32_t>(r.intAt(0, 0));
    return stOk;
}

// One question for the whole count, matching as the walk does: NULL read as "", only
// A-Z lower-cased, and every comparison byte for byte. Both come of the C collation:
// lower() under it touches A-Z alone, where under the database's own locale it would
// lower É as well (and translate() would do it right, but five times slower).
Retcode PgTable::countMatching(unsigned field, TextMatch match, std::string_view example, std::int32_t& rows,
                               bool& anyRow, bool& answered)
{
    // A result of stOk with answered false means that the question was not put to the server and
    // the caller has to count by walking.
    rows = 0;
    anyRow = answered = false;
    if (!attached())
        return stCursorNotOpen;
    // Text the server cannot hold matches no stored value the same way on every engine;
    // leave such an example to the walk.
    std::size_t chars = 0;
    // Number fields are left to the walk as well.
    if (field >= info_->fields.size() || info_->fields[field].bits || !store_text::utf8Length(example, chars))
        return stOk;
    // Kept per field and kind of match. The example is a parameter and not part of the text, so a
    // new search text reuses the statement.
    std::unique_ptr<PgStatement>& s = matches_[{field, match}];
    if (!s) {
        // Only the column's side is lower-cased. The example is compared as it comes, so its A-Z
        // must be lower-cased already, or "Ab" would match nothing.
        const std::string value = "pg_catalog.lower(coalesce(" + column(field) + ", '') COLLATE pg_catalog.\"C\")";
        std::string test;
        switch (match) {
        case TextMatch::firstCharacter: test = "pg_catalog.left(" + value + ", 1) = $1::text"; break;
        case TextMatch::contains: test = "pg_catalog.strpos(" + value + ", $1::text) > 0"; break;
        case TextMatch::equals: test = value + " = $1::text"; break;
        case TextMatch::beginsWith: test = "pg_catalog.starts_with(" + value + ", $1::text)"; break;
        }
        // Both answers come from one statement and so from one snapshot. They tell a table without
        // a match (0 and true) from an empty one (0 and false).
        s = std::make_unique<PgStatement>("SELECT (SELECT count(*) FROM " + quoted_ + " WHERE " + test +
                                          "), EXISTS (SELECT 1 FROM " + quoted_ + ")");
    }
    PgParams p;
    p.text(example);
    PgResult r;
    if (Retcode rc = run(*s, p, r); rc != stOk)
        return rc;
    rows = static_cast<std::int32_t>(r.intAt(0, 0));
    std::string any;
    r.textAt(0, 1, any);
    // A boolean arrives as the text t or f.
    anyRow = any == "t";
    answered = true;
    return stOk;
}

// Appends the result's rows to the page. Result column c must be the page's slot c, and the key
// fields of the order must be among the columns, or their part of the row's key stays 0.
void PgTable::readRows(const PgResult& r, RowPage& page, int index) const
{
    // One element for each bit a column mask can have. Working out each column's role here saves a
    // layout lookup per cell in the loop below.
    int keyOfSlot[64];
    bool numberSlot[64];
    const auto& order = orders_[static_cast<std::size_t>(index)]->fields;
    for (int c = 0; c < page.slots; ++c) {
        const unsigned f = page.heldFields[static_cast<std::size_t>(c)];
        numberSlot[c] = info_->fields[f].bits != 0;
        keyOfSlot[c] = -1;
        // The place in this walk's order, not in the primary key, since the page's keys are
        // compared and bound in the walk's order.
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == f)
                keyOfSlot[c] = static_cast<int>(i);
    }
    const PGresult* res = r.get();
    const int rows = res ? PQntuples(res) : 0;
    const auto slots = static_cast<std::size_t>(page.slots);
    const std::size_t first = page.cells.size();
    page.cells.resize(first + static_cast<std::size_t>(rows) * slots);   // blank cells
    page.keys.reserve(page.keys.size() + static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        Key k{};
        RowPage::Cell* cells = page.cells.data() + first + static_cast<std::size_t>(row) * slots;
        for (int c = 0; c < page.slots; ++c) {
            // Only an empty value can be NULL: most cells need no third call.
            const int length = PQgetlength(res, row, c);
            if (length == 0 && PQgetisnull(res, row, c))
                continue;
            RowPage::Cell& cell = cells[c];
            const char* text = PQgetvalue(res, row, c);
            if (numberSlot[c]) {
                cell.kind = BRecord::Value::integer;
                cell.number = parseInt(text, length);
                if (keyOfSlot[c] >= 0)
                    k[static_cast<std::size_t>(keyOfSlot[c])] = cell.number;
            } else {
                cell.kind = BRecord::Value::text;
                // Text is kept as an offset because the arena may move when it grows, which would
                // leave a pointer dangling. With 10 bytes in the arena, a text of 4 gets offset 10
                // and length 4.
                cell.offset = static_cast<std::uint32_t>(page.arena.size());
                cell.length = static_cast<std::uint32_t>(length);
                page.arena.append(text, cell.length);
            }
        }
        page.keys.push_back(k);
    }
}

// For statements that select every column, so that column i is field i.
void PgTable::readRow(const PgResult& r, int row, Values& values) const
{
    values.resize(info_->fields.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        BRecord::Value& v = values[i];
        const int c = static_cast<int>(i);
        // The caller may pass the Values of an earlier row; without this a blank field would keep
        // that row's number or text.
        v.number = 0;
        v.str.clear();
        if (r.isNull(row, c)) {
            v.kind = BRecord::Value::blank;
        } else if (info_->fields[i].bits) {
            v.kind = BRecord::Value::integer;
            v.number = r.intAt(row, c);
        } else {
            v.kind = BRecord::Value::text;
            r.textAt(row, c, v.str);
        }
    }
}

// Sends the query for the page after r without waiting for its answer, and returns the number
// under which takeAhead can claim it, 0 if none was sent. r must have at least one row, since its
// last one is where the next page starts.
std::uint64_t PgTable::sendAhead(const PgResult& r, const RowPage& page, const ReadAhead& asked, PgStatement& next)
{
    if (session_->inTransaction() || !session_->connection().isUsable())
        return 0;
    ReadAhead a = asked;
    const PGresult* res = r.get();
    const int last = PQntuples(res) - 1;
    const auto& order = orders_[static_cast<std::size_t>(asked.index)]->fields;
    PgParams p;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // slotOf turns a field into its result column. The column is there because fillPage adds
        // the key fields to every mask.
        const int slot = page.slotOf[order[i]];
        a.from[i] = parseInt(PQgetvalue(res, last, slot), PQgetlength(res, last, slot));
        p.integer(a.from[i]);
    }
    a.ownWrites = ownWrites_;
    next.sendAhead(session_->connection(), p, a.id);
    // The page in hand was read in full, so its caller gets it without an error, and the loss is
    // left for the next call to tell.
    if (!a.id && !session_->connection().isUsable())
        session_->lossUntold();
    // One request is remembered per table. When another walk sends its own, the earlier number no
    // longer matches and that walk simply reads its page the plain way.
    ahead_ = a;
    return a.id;
}

// Fetches the page sent for earlier if it is exactly the one now asked for. stOk with had false
// tells the caller to run the query itself.
Retcode PgTable::takeAhead(std::uint64_t id, const ReadAhead& asked, PgResult& r, bool& had)
{
    had = false;
    const ReadAhead a = ahead_;
    if (id == 0 || id != a.id)
        return stOk;
    // A request can be claimed once, whether or not it turns out to fit.
    ahead_.id = 0;
    const std::size_t n = orders_[static_cast<std::size_t>(asked.index)]->fields.size();
    // Anything that could make the rows differ from a fresh read asked now rules the page out:
    // another order, set of columns, size, direction or start key, a write through this handle
    // since, or a transaction begun meanwhile. A page sent for after key (7, 200) serves only a
    // walk going on from (7, 200).
    if (a.index != asked.index || a.mask != asked.mask || a.rows != asked.rows || a.forward != asked.forward ||
        compareKeys(a.from, asked.from, n) != 0 || a.ownWrites != ownWrites_ || session_->inTransaction())
        return stOk;
    const Retcode rc = session_->connection().takeAhead(id, r, had);
    if (rc == stConnectionLost)
        return session_->after(rc);
    if (rc != stOk) {
        had = false;   // read it again, so that a failure is told as a plain read tells it
        r.reset();
    }
    return stOk;
}

// Reads up to rows rows beyond from, or from the end where the walk starts when from is null: the
// lowest key going forward, the highest going backward. The bits of mask name the fields wanted.
Retcode PgTable::fillPage(RowPage& page, std::uint64_t mask, const Key* from, bool forward, int index, int rows)
{
    if (!attached())
        return stCursorNotOpen;
    if (!hasIndex(index))
        return stNoSuchIndex;
    // A request for 0 or fewer rows reads one. The clamped number is also what tells a full page
    // from the last one below.
    rows = std::clamp(rows, 1, longRows);
    // Key fields are read even if the caller did not ask for them: readRows builds each row's key
    // from them and sendAhead its start key.
    for (unsigned f : info_->keyFields)
        mask |= std::uint64_t{1} << f;
    // Taken before the page is reset for its new rows, as it belongs to the page being replaced.
    const std::uint64_t sentAhead = page.readAhead;
    page.reset(mask, info_->fields.size());
    PageStatements& ps = pageStatements(index, mask, rows);
    ReadAhead asked;
    asked.index = index;
    asked.rows = rows;
    asked.mask = mask;
    asked.forward = forward;
    PgResult r;
    bool had = false;
    if (from) {
        asked.from = *from;
        if (Retcode rc = takeAhead(sentAhead, asked, r, had); rc != stOk)
            return rc;
    }
    if (!had) {
        PgStatement& s =
            forward ? (from ? *ps.forwardFrom : *ps.forwardAll) : (from ? *ps.backwardFrom : *ps.backwardAll);
        PgParams p;
        if (from)
            bindKey(p, *from);
        if (Retcode rc = run(s, p, r); rc != stOk)
            return rc;
    }
    // A long walk reads on: the server finds the next page while the caller reads this one.
    if (rows == longRows && r.rows() == rows)
        page.readAhead = sendAhead(r, page, asked, forward ? *ps.forwardFrom : *ps.backwardFrom);
    // Decoding comes after sending, so that the server works on the next page meanwhile.
    readRows(r, page, index);
    page.finishWalk(from, forward, rows);
    return stOk;
}

// A missing row is no error: the result is stOk with found false, and values is left as it was.
Retcode PgTable::fetchRow(const Key& key, Values& values, bool& found)
{
    found = false;
    if (!attached())
        return stCursorNotOpen;
    PgParams p;
    bindKey(p, key);
    PgResult r;
    if (Retcode rc = run(*fetchRow_, p, r); rc != stOk)
        return rc;
    if (r.rows() == 0)
        return stOk;
    readRow(r, 0, values);
    found = true;
    return stOk;
}

Retcode PgTable::exists(const Key& key, bool& found)
{
    found = false;
    if (!attached())
        return stCursorNotOpen;
    PgParams p;
    bindKey(p, key);
    PgResult r;
    if (Retcode rc = run(*exists_, p, r); rc != stOk)
        return rc;
    found = r.rows() > 0;
    return stOk;
}

Retcode PgTable::anyRow(bool& any)
{
    any = false;
    if (!attached())
        return stCursorNotOpen;
    PgResult r;
    if (Retcode rc = run(*anyRow_, PgParams{}, r); rc != stOk)
        return rc;
    any = r.rows() > 0;
    return stOk;
}

// Looks for the first row whose leading n fields in the given order equal those in values, and
// fills the page from there. n must be at least 1 and at most the number of key fields. No match
// is stOk with found false.
Retcode PgTable::searchPage(const Values& values, int n, RowPage& page, bool& found, int index, int rows)
{
    found = false;
    if (!attached())
        return stCursorNotOpen;
    if (!hasIndex(index))
        return stNoSuchIndex;
    RowOrder& order = *orders_[static_cast<std::size_t>(index)];
    const std::size_t fields = info_->fields.size();
    // All fields are selected, so all bits are set: 5 fields give 31. Shifting a 64-bit number by
    // 64 is undefined, hence the separate case.
    page.reset(fields >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << fields) - 1, fields);
    PgParams p;
    Key prefix{};
    for (int i = 0; i < n; ++i) {
        // values is in field order, the parameters in the order's, so each value is looked up
        // through order.fields.
        const auto& v = values[order.fields[static_cast<std::size_t>(i)]];
        if (v.kind != BRecord::Value::integer)
            return stOk;   // a blank key field matches nothing
        p.integer(v.number);
        prefix[static_cast<std::size_t>(i)] = v.number;
    }
    // With part of the key given, many rows can match and a page is read; with the whole key, the
    // equality statement is used and rows plays no part in the query.
    const bool open = static_cast<std::size_t>(n) < keyCount();
    rows = std::clamp(rows, 1, pageRows);
    PgStatement& s = open ? searchStatement(order, index, static_cast<std::size_t>(n), rows) : *order.searchWhole;
    PgResult r;
    if (Retcode rc = run(s, p, r); rc != stOk)
        return rc;
    readRows(r, page, index);
    // The open search returns rows at or above the prefix, so the first may lie beyond it: a
    // search for 7 where only 8 and up exist returns 8, which is not a match.
    if (page.rows() == 0 || compareKeys(page.keys.front(), prefix, static_cast<std::size_t>(n)) != 0)
        return stOk;
    if (!open) {
        // The page vouches for this one key and for nothing on either side of it.
        page.loInfinite = page.hiInfinite = false;
        page.loInclusive = page.hiInclusive = true;
        page.lo = page.hi = page.keys.front();
    } else {
        // Every row from the first with these n fields on: the open fields start below
        // any key a row can have (keys are at most 32 bits).
        page.loInfinite = false;
        page.loInclusive = true;
        page.lo = prefix;
        for (std::size_t i = static_cast<std::size_t>(n); i < keyCount(); ++i)
            page.lo[i] = std::numeric_limits<std::int64_t>::min();
        // Fewer rows than the limit means that the server ran out, so the page reaches to the end
        // of the order: 13 rows for a limit of 20. A full page vouches only as far as its last
        // key, since more rows may follow.
        const bool full = page.rows() == static_cast<std::size_t>(rows);
        page.hiInfinite = !full;
        page.hiInclusive = true;
        if (full)
            page.hi = page.keys.back();
    }
    page.filled = true;
    found = true;
    return stOk;
}

Retcode PgTable::insert(const Values& values)
{
    if (!attached())
        return stCursorNotOpen;
    PgParams p;
    bindValues(p, values);
    PgResult r;
    return write(*insert_, p, r, 1);
}

// The row is found by its old key, as values may hold a new one.
Retcode PgTable::update(const Key& oldKey, const Values& values)
{
    if (!attached())
        return stCursorNotOpen;
    PgParams p;
    bindValues(p, values);
    bindKey(p, oldKey);
    PgResult r;
    const Retcode rc = write(*update_, p, r, 0);
    // An UPDATE that matches no row succeeds on the server, so the affected count is what shows
    // that the row is no longer there under its old key.
    return rc == stOk && r.affected() == 0 ? Retcode{stRecordDeleted} : rc;
}

// key is in primary key order whatever index is; index only chooses the order in which rowsAfter
// is judged.
Retcode PgTable::remove(const Key& key, int index, bool& rowsAfter)
{
    rowsAfter = false;
    if (!attached())
        return stCursorNotOpen;
    if (!hasIndex(index))
        return stNoSuchIndex;
    PgParams p;
    bindKey(p, key);
    PgResult r;
    // Passes 0 because the statement also succeeds when the row was already gone; the count below
    // tells which it was.
    const Retcode rc = write(*orders_[static_cast<std::size_t>(index)]->remove, p, r, 0);
    if (rc != stOk)
        return rc;
    if (r.intAt(0, 0) == 0)
        return stRecordDeleted;
    // Reached only when a row was really deleted, so the tally of rows added stays right.
    --ownRowsAdded_;
    std::string after;
    r.textAt(0, 1, after);
    rowsAfter = after == "t";
    return stOk;
}

}  // namespace store_detail

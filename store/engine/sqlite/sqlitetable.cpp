#include "store/engine/sqlite/sqlitetable.h"

#include "store/engine/sqlite/session.h"
#include "store/engine/sqlite/sqlitestatus.h"
#include "store/cards/tablelayout.h"

#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace store_detail {

namespace {

std::string quoted(const std::string& name)
{
    std::string q = "\"";
    for (char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void readColumn(sqlite3_stmt* st, int col, BRecord::Value& v)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        v.kind = BRecord::Value::blank;
        v.number = 0;
        v.str.clear();
        break;
    case SQLITE_INTEGER:
        v.kind = BRecord::Value::integer;
        v.number = sqlite3_column_int64(st, col);
        v.str.clear();
        break;
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        v.kind = BRecord::Value::text;
        v.number = 0;
        v.str.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
    }
    }
}

}  // namespace

SqliteTable::SqliteTable(Session* session, std::string schemaName, std::string canonicalPath)
    : session_(session), schema_(std::move(schemaName)), path_(std::move(canonicalPath)), locks_(path_ + ".lck")
{
}

SqliteTable::~SqliteTable()
{
    detach();
    if (session_)
        session_->forget(this);
}

sqlite3* SqliteTable::db() const { return session_ ? session_->db() : nullptr; }

void SqliteTable::detach()
{
    for (Statement* s : {&dataVersion_, &count_, &fetchRow_, &exists_, &anyRow_, &insert_, &update_, &delete_,
                         &begin_, &commit_, &rollback_, &savepoint_, &release_, &rollbackTo_})
        s->finalize();
    orders_.clear();
    pages_.clear();
    if (!takeName_.empty() && db())
        (void)sqlite3_create_function_v2(db(), takeName_.c_str(), -1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                         nullptr);   // the name is never used again by this connection
    takeName_.clear();
    if (attached_ && session_)
        session_->detachSchema(schema_);
    attached_ = false;
}

Retcode SqliteTable::prepare(Statement& s, const std::string& sql)
{
    if (!db())
        return stDatabaseNotOpen;
    return statusFromSqlite(s.prepare(db(), sql));
}

Retcode SqliteTable::attach(const std::string& fileName, long long mappedBytes)
{
    // The path goes in as a bound URI with mode=rw: SQLite never creates a missing file.
    std::string uri = "file:";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : path_) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            uri += static_cast<char>(c);
        else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    uri += "?mode=rw";
    Statement att;
    if (Retcode r = prepare(att, "ATTACH DATABASE ?1 AS " + quoted(schema_)); r != stOk)
        return r;
    sqlite3_bind_text(att.get(), 1, uri.c_str(), static_cast<int>(uri.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(att.get());
    att.finalize();
    if (rc != SQLITE_DONE)
        return statusFromSqlite(rc);
    attached_ = true;
    struct stat st{};
    if (::stat(path_.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    if (Retcode r = readLayout(fileName); r != stOk)
        return r;
    if (mappedBytes > 0) {
        Statement map;
        if (Retcode r = prepare(map, "PRAGMA " + quoted(schema_) + ".mmap_size = " + std::to_string(mappedBytes));
            r != stOk)
            return r;
        const int rc = sqlite3_step(map.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return statusFromSqlite(rc);
    }
    if (Retcode r = prepareStatements(); r != stOk)
        return r;
    // A truncated or damaged file often shows only at its ends: read the first and last key.
    Statement ends;
    for (const char* dir : {"ASC", "DESC"}) {
        std::string order;
        for (unsigned f : info_->keyFields)
            order += (order.empty() ? "" : ", ") + quoted(info_->fields[f].name) + " " + dir;
        if (Retcode r = prepare(ends, "SELECT " + keyList() + " FROM " + table_ + " ORDER BY " + order + " LIMIT 1");
            r != stOk)
            return r;
        const int s = sqlite3_step(ends.get());
        ends.finalize();
        if (s != SQLITE_ROW && s != SQLITE_DONE)
            return statusFromSqlite(s);
    }
    return stOk;
}

bool SqliteTable::replaced() const
{
    struct stat st{};
    return ::stat(path_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_;
}

Retcode SqliteTable::readLayout(const std::string& fileName)
{
    Statement s;
    std::int64_t appId = 0, version = 0;
    for (auto [pragma, out] : {std::pair{"application_id", &appId}, std::pair{"user_version", &version}}) {
        if (Retcode r = prepare(s, "PRAGMA " + quoted(schema_) + "." + pragma); r != stOk)
            return r;
        const int rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW)
            return statusFromSqlite(rc);
        *out = sqlite3_column_int64(s.get(), 0);
        s.finalize();
    }
    if (appId != schema::applicationId || version != schema::userVersion)
        return stNotOurTable;

    if (Retcode r = prepare(s, "SELECT name FROM " + quoted(schema_) + ".sqlite_schema WHERE type = 'table'"); r != stOk)
        return r;
    std::vector<std::string> names;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    s.finalize();
    if (rc != SQLITE_DONE)
        return statusFromSqlite(rc);
    if (names.size() != 1 || (names[0] != schema::cardsTableName && names[0] != schema::telTableName))
        return stNotOurTable;
    const schema::Table kind = names[0] == schema::cardsTableName ? schema::Table::cards : schema::Table::tel;
    const bool namedTel = strcasecmp(fileName.c_str(), "TEL.DB") == 0;
    if (namedTel != (kind == schema::Table::tel))
        return stWrongStructure;

    auto info = std::make_shared<TableInfo>();
    info->kind = kind;
    if (Retcode r = prepare(s, "SELECT name, type, pk FROM pragma_table_info(?1, ?2) ORDER BY cid"); r != stOk)
        return r;
    sqlite3_bind_text(s.get(), 1, names[0].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.get(), 2, schema_.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<int> keyPos;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        FieldInfo f;
        f.name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        const auto* t = sqlite3_column_text(s.get(), 1);
        f.declType = t ? reinterpret_cast<const char*>(t) : "";
        keyPos.push_back(sqlite3_column_int(s.get(), 2));
        info->fields.push_back(std::move(f));
    }
    s.finalize();
    if (rc != SQLITE_DONE)
        return statusFromSqlite(rc);

    // The file must declare exactly the layout the program reads and writes.
    const auto& expected = layoutOf(kind);
    if (info->fields.size() != expected.size())
        return stWrongStructure;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        FieldInfo& f = info->fields[i];
        if (upper(f.name) != upper(expected[i].name) || upper(f.declType) != expected[i].declType ||
            keyPos[i] != expected[i].keyPos)
            return stWrongStructure;
        f.width = expected[i].width;
        f.bits = expected[i].bits;
    }
    for (int pos = 1; pos <= 2; ++pos)
        for (std::size_t i = 0; i < keyPos.size(); ++i)
            if (keyPos[i] == pos)
                info->keyFields.push_back(static_cast<unsigned>(i));
    info_ = std::move(info);
    table_ = quoted(schema_) + "." + quoted(names[0]);
    return stOk;
}

std::string SqliteTable::keyList() const
{
    std::string s;
    for (unsigned f : info_->keyFields)
        s += (s.empty() ? "" : ", ") + quoted(info_->fields[f].name);
    return s;
}

std::string SqliteTable::keyParams(int first) const
{
    std::string s;
    for (std::size_t i = 0; i < keyCount(); ++i)
        s += (s.empty() ? "?" : ", ?") + std::to_string(first + static_cast<int>(i));
    return s;
}

std::string SqliteTable::orderFields(int index) const
{
    std::string s;
    for (unsigned f : orders_[static_cast<std::size_t>(index)]->fields)
        s += (s.empty() ? "" : ", ") + quoted(info_->fields[f].name);
    return s;
}

std::string SqliteTable::orderList(int index, const char* dir) const
{
    std::string s;
    for (unsigned f : orders_[static_cast<std::size_t>(index)]->fields)
        s += (s.empty() ? "" : ", ") + quoted(info_->fields[f].name) + dir;
    return s;
}

// Whether TEL has our index on exactly card number then entry number, both ascending (a
// partial index, one with other fields or a descending one does not give that order for
// every row as it is scanned).
Retcode SqliteTable::findCardIndex(bool& found)
{
    found = false;
    Statement list, cols;
    if (Retcode r = prepare(list, "SELECT name FROM pragma_index_list(?1, ?2) WHERE origin = 'c' AND partial = 0");
        r != stOk)
        return r;
    if (Retcode r = prepare(cols, "SELECT name, desc FROM pragma_index_xinfo(?1, ?2) WHERE key = 1 ORDER BY seqno");
        r != stOk)
        return r;
    sqlite3_bind_text(list.get(), 1, schema::telTableName, -1, SQLITE_STATIC);
    sqlite3_bind_text(list.get(), 2, schema_.c_str(), -1, SQLITE_TRANSIENT);
    const std::string want[] = {upper(info_->fields[schema::tfCardNo - 1].name),
                                upper(info_->fields[schema::tfEntryNo - 1].name)};
    int rc = SQLITE_DONE;
    while (!found && (rc = sqlite3_step(list.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
        if (!name || upper(name) != upper(schema::telCardIndexName))
            continue;
        sqlite3_reset(cols.get());
        sqlite3_bind_text(cols.get(), 1, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(cols.get(), 2, schema_.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> names;
        int c;
        while ((c = sqlite3_step(cols.get())) == SQLITE_ROW) {
            const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(cols.get(), 0));
            names.push_back(sqlite3_column_int(cols.get(), 1) ? std::string() : upper(n ? n : ""));
        }
        if (c != SQLITE_DONE)
            return statusFromSqlite(c);
        found = names.size() == 2 && names[0] == want[0] && names[1] == want[1];
    }
    if (!found && rc != SQLITE_DONE)
        return statusFromSqlite(rc);
    return stOk;
}

Retcode SqliteTable::prepareOrder(RowOrder& order, const std::string& cols)
{
    const int index = static_cast<int>(orders_.size()) - 1;
    RowPage whole;
    const std::size_t count = info_->fields.size();
    whole.reset(count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1, count);
    order.wholeRow = slotPlan(whole, index);
    std::string fields, params, integral;
    for (std::size_t i = 0; i < order.fields.size(); ++i) {
        fields += (i ? ", " : "") + quoted(info_->fields[order.fields[i]].name);
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
        integral += " AND typeof(" + quoted(info_->fields[order.fields[i]].name) + ") = 'integer'";
    }
    const std::string from = " FROM " + table_ + order.indexedBy;
    if (Retcode r = prepare(order.after, "SELECT 1" + from + " WHERE (" + fields + ") > (" + params + ") LIMIT 1");
        r != stOk)
        return r;
    order.search = std::vector<Statement>(order.fields.size());
    for (std::size_t n = 1; n <= order.fields.size(); ++n) {
        // The first n fields of the order, compared as a row value so that its index
        // serves. A search that leaves fields open reads on past the first match (keys
        // of other types left out), so that a walk through the matches needs no page.
        std::string prefix, prefixParams;
        for (std::size_t i = 0; i < n; ++i) {
            prefix += (i ? ", " : "") + quoted(info_->fields[order.fields[i]].name);
            prefixParams += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        const std::string sql =
            n == order.fields.size()
                ? "SELECT " + cols + from + " WHERE (" + prefix + ") = (" + prefixParams + ")" + integral + " LIMIT 1"
                : "SELECT " + cols + from + " WHERE (" + prefix + ") >= (" + prefixParams + ")" + integral +
                      " ORDER BY " + orderList(index, "") + " LIMIT ?" + std::to_string(n + 1);
        if (Retcode r = prepare(order.search[n - 1], sql); r != stOk)
            return r;
    }
    return stOk;
}

Retcode SqliteTable::prepareStatements()
{
    std::string cols, params, sets;
    for (std::size_t i = 0; i < info_->fields.size(); ++i) {
        const std::string n = quoted(info_->fields[i].name);
        cols += (i ? ", " : "") + n;
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
        sets += (i ? ", " : "") + n + " = ?" + std::to_string(i + 1);
    }
    const std::string key = "(" + keyList() + ")";
    const int after = static_cast<int>(info_->fields.size()) + 1;
    struct Prepared {
        Statement& s;
        std::string sql;
    };
    Prepared all[] = {
        {dataVersion_, "PRAGMA " + quoted(schema_) + ".data_version"},
        {count_, "SELECT count(*) FROM " + table_},
        {fetchRow_, "SELECT " + cols + " FROM " + table_ + " WHERE " + key + " = (" + keyParams(1) + ")"},
        {exists_, "SELECT 1 FROM " + table_ + " WHERE " + key + " = (" + keyParams(1) + ")"},
        {anyRow_, "SELECT 1 FROM " + table_ + " LIMIT 1"},
        {insert_, "INSERT INTO " + table_ + " (" + cols + ") VALUES (" + params + ")"},
        {update_, "UPDATE " + table_ + " SET " + sets + " WHERE " + key + " = (" + keyParams(after) + ")"},
        {delete_, "DELETE FROM " + table_ + " WHERE " + key + " = (" + keyParams(1) + ")"},
        {begin_, "BEGIN IMMEDIATE"},
        {commit_, "COMMIT"},
        {rollback_, "ROLLBACK"},
        {savepoint_, "SAVEPOINT " + quoted(schema_ + "write")},
        {release_, "RELEASE " + quoted(schema_ + "write")},
        {rollbackTo_, "ROLLBACK TO " + quoted(schema_ + "write")},
    };
    for (auto& p : all)
        if (Retcode r = prepare(p.s, p.sql); r != stOk)
            return r;

    orders_.clear();
    std::vector<std::vector<unsigned>> orders{info_->keyFields};
    if (info_->kind == schema::Table::tel) {
        bool cardIndex = false;
        if (Retcode r = findCardIndex(cardIndex); r != stOk)
            return r;
        if (cardIndex)
            orders.push_back({schema::tfCardNo - 1, schema::tfEntryNo - 1});
    }
    for (std::size_t i = 0; i < orders.size(); ++i) {
        auto order = std::make_unique<RowOrder>();
        order->set(orders[i], info_->keyFields);
        if (i == 1)
            order->indexedBy = std::string(" INDEXED BY ") + quoted(schema::telCardIndexName);
        orders_.push_back(std::move(order));
        if (Retcode r = prepareOrder(*orders_.back(), cols); r != stOk)
            return r;
    }
    return stOk;
}

const KeyOrder* SqliteTable::keyOrder(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < orders_.size() ? orders_[static_cast<std::size_t>(index)].get()
                                                                          : nullptr;
}

void SqliteTable::bindKey(sqlite3_stmt* st, const Key& key, int first) const
{
    for (std::size_t i = 0; i < keyCount(); ++i)
        sqlite3_bind_int64(st, first + static_cast<int>(i), key[i]);
}

void SqliteTable::bindValues(sqlite3_stmt* st, const Values& values, int first) const
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int p = first + static_cast<int>(i);
        const auto& v = values[i];
        if (v.kind == BRecord::Value::integer)
            sqlite3_bind_int64(st, p, v.number);
        else if (v.kind == BRecord::Value::text && !v.str.empty())
            sqlite3_bind_text(st, p, v.str.data(), static_cast<int>(v.str.size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(st, p);
    }
}

Retcode SqliteTable::dataVersion(std::int64_t& version, bool poll)
{
    const Session::FileUse fileUse(session_, path_, poll ? Session::FileUse::polling : Session::FileUse::reading);
    if (!attached_)
        return stCursorNotOpen;
    // In rollback-journal mode every commit raises the change counter in the file's
    // header, read here through SQLite's own handle without a lock (from the mapping
    // when the file is mapped): while it stands still, no one has committed and the
    // answer is the last one. A read that races a commit sees the old counter, and the
    // next call sees the new one. A file in WAL mode keeps no such counter.
    std::uint32_t counter = 0;
    const bool haveCounter = readChangeCounter(counter);
    if (haveCounter && counterKnown_ && counter == seenCounter_) {
        version = seenDataVersion_;
        return stOk;
    }
    StatementUse use(dataVersion_);
    const int rc = sqlite3_step(use.get());
    if (rc != SQLITE_ROW)
        return statusFromSqlite(rc);
    version = sqlite3_column_int64(use.get(), 0);
    counterKnown_ = haveCounter;
    seenCounter_ = counter;
    seenDataVersion_ = version;
    return stOk;
}

bool SqliteTable::readChangeCounter(std::uint32_t& counter) const
{
    sqlite3_file* file = nullptr;
    if (!db() || sqlite3_file_control(db(), schema_.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    // Bytes 16..27 of the header: page size, write and read versions (2 for WAL), ...,
    // the change counter at 24, big-endian.
    unsigned char h[12];
    if (file->pMethods->xRead(file, h, sizeof h, 16) != SQLITE_OK || h[2] != 1 || h[3] != 1)
        return false;
    counter = (std::uint32_t{h[8]} << 24) | (std::uint32_t{h[9]} << 16) | (std::uint32_t{h[10]} << 8) | h[11];
    return true;
}

Retcode SqliteTable::count(std::int32_t& rows)
{
    const Session::FileUse fileUse(session_, path_);
    if (!attached_)
        return stCursorNotOpen;
    StatementUse use(count_);
    const int rc = sqlite3_step(use.get());
    if (rc != SQLITE_ROW)
        return statusFromSqlite(rc);
    rows = static_cast<std::int32_t>(sqlite3_column_int64(use.get(), 0));
    return stOk;
}

SqliteTable::PageStatements* SqliteTable::pageStatements(int index, std::uint64_t mask, Retcode& status)
{
    std::unique_ptr<PageStatements>& slot = pages_[{index, mask}];
    if (slot)
        return slot.get();
    if (takeName_.empty()) {
        // Named after the attachment, so that no two tables of the connection share one;
        // callable only from our own statements, never from a view or trigger in a file.
        const std::string name = "ringlore_page_" + schema_;
        status = statusFromSqlite(sqlite3_create_function_v2(db(), name.c_str(), -1,
                                                             SQLITE_UTF8 | SQLITE_DIRECTONLY, this, takeRow,
                                                             nullptr, nullptr, nullptr));
        if (status != stOk)
            return nullptr;
        takeName_ = name;
    }
    auto ps = std::make_unique<PageStatements>();
    std::string cols;
    for (std::size_t f = 0; f < info_->fields.size(); ++f)
        if (mask & (std::uint64_t{1} << f))
            cols += (cols.empty() ? "" : ", ") + quoted(info_->fields[f].name);
    const std::string asc = orderList(index, ""), desc = orderList(index, " DESC");
    const RowOrder& order = *orders_[static_cast<std::size_t>(index)];
    // The row function sees each row in the order's own index order, reads its columns
    // and leaves out a key another program stored as text or a real (its CHECK rules
    // switched off), which has no place in the cursor's key order.
    const std::string base = "SELECT 1 FROM " + table_ + order.indexedBy + " WHERE ";
    const std::string take = takeName_ + "(" + cols + ")";
    const std::string key = "(" + orderFields(index) + ")";
    const std::string params = keyParams(1);
    status = prepare(ps->forwardFrom, base + key + " > (" + params + ") AND " + take + " ORDER BY " + asc + " LIMIT 1");
    if (status == stOk)
        status = prepare(ps->forwardAll, base + take + " ORDER BY " + asc + " LIMIT 1");
    if (status == stOk)
        status = prepare(ps->backwardFrom, base + key + " < (" + params + ") AND " + take + " ORDER BY " + desc + " LIMIT 1");
    if (status == stOk)
        status = prepare(ps->backwardAll, base + take + " ORDER BY " + desc + " LIMIT 1");
    if (status != stOk)
        return nullptr;
    slot = std::move(ps);
    return slot.get();
}

SqliteTable::SlotPlan SqliteTable::slotPlan(const RowPage& page, int index) const
{
    SlotPlan plan;
    const auto& order = orders_[static_cast<std::size_t>(index)]->fields;
    for (int c = 0; c < page.slots; ++c) {
        const unsigned f = page.heldFields[static_cast<std::size_t>(c)];
        plan.number[c] = info_->fields[f].bits != 0;
        plan.keyOf[c] = -1;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == f)
                plan.keyOf[c] = static_cast<int>(i);
    }
    return plan;
}

// The cells are written in place and the buffer cut to the rows kept when the page is
// done, so that most rows cost no resize. It grows a few rows at a time: growing it to
// its whole capacity at once cleared all the cells a long page had left behind, on every
// one-row search after a walk (50 KiB a search). A text's bytes are taken as stored (a blob read of
// text neither copies nor converts it: every attached file shares the connection's
// UTF-8), a number's in a text field as its decimal text.
bool SqliteTable::appendRow(RowPage& page, const SlotPlan& plan, sqlite3_value** values, Key& key)
{
    key = Key{};
    const auto slots = static_cast<std::size_t>(page.slots);
    const std::size_t used = page.keys.size() * slots;
    if (page.cells.size() < used + slots)
        page.cells.resize(std::max(used + slots, std::min(page.cells.capacity(), used + slots * 32)));
    RowPage::Cell* cells = page.cells.data() + used;
    const std::size_t arenaBefore = page.arena.size();
    for (std::size_t c = 0; c < slots; ++c) {
        RowPage::Cell& cell = cells[c];
        sqlite3_value* v = values[c];
        const int type = sqlite3_value_type(v);
        if (const int keyIndex = plan.keyOf[c]; keyIndex >= 0) {
            if (type != SQLITE_INTEGER) {
                page.arena.resize(arenaBefore);
                return false;
            }
            cell.kind = BRecord::Value::integer;
            cell.number = sqlite3_value_int64(v);
            key[static_cast<std::size_t>(keyIndex)] = cell.number;
        } else if (type == SQLITE_NULL) {
            cell.kind = BRecord::Value::blank;
            cell.number = 0;
        } else if (plan.number[c] && type == SQLITE_INTEGER) {
            cell.kind = BRecord::Value::integer;
            cell.number = sqlite3_value_int64(v);
        } else {
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            cell.kind = BRecord::Value::text;
            cell.number = 0;
            cell.offset = static_cast<std::uint32_t>(page.arena.size());
            cell.length = static_cast<std::uint32_t>(sqlite3_value_bytes(v));
            if (cell.length)
                page.arena.append(p, cell.length);
        }
    }
    return true;
}

void SqliteTable::takeRow(sqlite3_context* context, int count, sqlite3_value** values)
{
    auto* table = static_cast<SqliteTable*>(sqlite3_user_data(context));
    Take& take = table->take_;
    if (!take.page || count != take.page->slots) {
        sqlite3_result_error(context, "no page is being read", -1);
        return;
    }
    RowPage& page = *take.page;
    // No exception may cross SQLite's frames.
    try {
        Key key;
        if (!appendRow(page, take.plan, values, key)) {
            sqlite3_result_int(context, 0);
            return;
        }
        // The scan follows an index, so keys come strictly in the page's direction;
        // anything else is a damaged index, and the page would lie about its range.
        if (!page.keys.empty()) {
            const int c = compareKeys(key, page.keys.back(), table->keyCount());
            if (take.forward ? c <= 0 : c >= 0) {
                take.disordered = true;
                sqlite3_result_error(context, "rows out of order", -1);
                return;
            }
        }
        page.keys.push_back(key);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_result_int(context, page.keys.size() >= take.rows ? 1 : 0);
}

int SqliteTable::readRows(sqlite3_stmt* st, RowPage& page, const SlotPlan& plan, int& skipped)
{
    skipped = 0;
    sqlite3_value* values[64];
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < page.slots; ++c)
            values[c] = sqlite3_column_value(st, c);
        Key k;
        if (appendRow(page, plan, values, k))
            page.keys.push_back(k);
        else
            ++skipped;
    }
    page.cells.resize(page.keys.size() * static_cast<std::size_t>(page.slots));
    return rc;
}

Retcode SqliteTable::fillPage(RowPage& page, std::uint64_t mask, const Key* from, bool forward, int index, int rows)
{
    const Session::FileUse fileUse(session_, path_);
    if (!attached_)
        return stCursorNotOpen;
    if (!hasIndex(index))
        return stNoSuchIndex;
    rows = std::clamp(rows, 1, longRows);
    for (unsigned f : info_->keyFields)
        mask |= std::uint64_t{1} << f;
    page.reset(mask, info_->fields.size());
    page.keys.reserve(static_cast<std::size_t>(rows));
    page.cells.reserve(static_cast<std::size_t>(rows * page.slots));
    Retcode status = stOk;
    PageStatements* ps = pageStatements(index, mask, status);
    if (!ps)
        return status;
    const Statement& s =
        forward ? (from ? ps->forwardFrom : ps->forwardAll) : (from ? ps->backwardFrom : ps->backwardAll);
    take_.page = &page;
    take_.rows = static_cast<std::size_t>(rows);
    take_.forward = forward;
    take_.disordered = false;
    take_.plan = slotPlan(page, index);
    int rc;
    {
        StatementUse use(s);
        if (from)
            bindKey(use.get(), *from);
        rc = sqlite3_step(use.get());
    }
    take_.page = nullptr;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        page.reset(mask, info_->fields.size());
        return take_.disordered ? Retcode{stCorruptFile} : statusFromSqlite(rc);
    }
    page.cells.resize(page.keys.size() * static_cast<std::size_t>(page.slots));
    page.finishWalk(from, forward, rows);
    return stOk;
}

Retcode SqliteTable::fetchRow(const Key& key, Values& values, bool& found)
{
    const Session::FileUse fileUse(session_, path_);
    found = false;
    if (!attached_)
        return stCursorNotOpen;
    StatementUse use(fetchRow_);
    bindKey(use.get(), key);
    const int rc = sqlite3_step(use.get());
    if (rc == SQLITE_DONE)
        return stOk;
    if (rc != SQLITE_ROW)
        return statusFromSqlite(rc);
    values.resize(info_->fields.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        readColumn(use.get(), static_cast<int>(i), values[i]);
    found = true;
    return stOk;
}

Retcode SqliteTable::exists(const Key& key, bool& found)
{
    const Session::FileUse fileUse(session_, path_);
    found = false;
    if (!attached_)
        return stCursorNotOpen;
    StatementUse use(exists_);
    bindKey(use.get(), key);
    const int rc = sqlite3_step(use.get());
    found = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? Retcode{stOk} : statusFromSqlite(rc);
}

Retcode SqliteTable::anyRow(bool& any)
{
    const Session::FileUse fileUse(session_, path_);
    any = false;
    if (!attached_)
        return stCursorNotOpen;
    StatementUse use(anyRow_);
    const int rc = sqlite3_step(use.get());
    any = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? Retcode{stOk} : statusFromSqlite(rc);
}

Retcode SqliteTable::searchPage(const Values& values, int n, RowPage& page, bool& found, int index, int rows)
{
    const Session::FileUse fileUse(session_, path_);
    found = false;
    if (!attached_)
        return stCursorNotOpen;
    if (!hasIndex(index))
        return stNoSuchIndex;
    const RowOrder& order = *orders_[static_cast<std::size_t>(index)];
    const std::size_t fields = info_->fields.size();
    page.reset(fields >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << fields) - 1, fields);
    StatementUse use(order.search[static_cast<std::size_t>(n - 1)]);
    Key prefix{};
    for (int i = 0; i < n; ++i) {
        const auto& v = values[order.fields[static_cast<std::size_t>(i)]];
        if (v.kind != BRecord::Value::integer)
            return stOk;   // a blank key field matches nothing
        sqlite3_bind_int64(use.get(), i + 1, v.number);
        prefix[static_cast<std::size_t>(i)] = v.number;
    }
    const bool open = static_cast<std::size_t>(n) < keyCount();
    rows = std::clamp(rows, 1, pageRows);
    if (open)
        sqlite3_bind_int(use.get(), n + 1, rows);
    int skipped = 0;
    const int rc = readRows(use.get(), page, order.wholeRow, skipped);
    if (rc != SQLITE_DONE) {
        page.reset(page.mask, fields);
        return statusFromSqlite(rc);
    }
    if (page.rows() == 0 || compareKeys(page.keys.front(), prefix, static_cast<std::size_t>(n)) != 0)
        return stOk;
    if (!open) {
        // The page holds exactly the row found, whole.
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

// The operating system's error behind the last failure: the connection's, or, when a
// commit failed writing the table file, that file's own.
int SqliteTable::lastErrno() const
{
    if (!db())
        return 0;
    int e = sqlite3_system_errno(db());
    if (e == 0)
        sqlite3_file_control(db(), schema_.c_str(), SQLITE_FCNTL_LAST_ERRNO, &e);
    return e;
}

Retcode SqliteTable::stepDone(const Statement& s)
{
    const int rc = sqlite3_step(s.get());
    const int systemErrno = rc == SQLITE_DONE || rc == SQLITE_ROW ? 0 : lastErrno();
    sqlite3_reset(s.get());
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? Retcode{stOk} : statusFromSqlite(rc, systemErrno);
}

// Every write takes the write lock at its start (BEGIN IMMEDIATE): a plain BEGIN that
// turns into a write later fails at once when another process writes, without waiting.
// BEGIN IMMEDIATE reserves every file attached to the connection, in attach order, so a
// write to TEL also waits while another process writes CARDS. The program attaches CARDS
// before TEL in every process, so the order is the same everywhere and two writers
// cannot hold one file each while waiting for the other's (a program attaching them the
// other way round could wait out the busy timeout and get stFileBusy).
//
// Inside the session's transaction the locks are held already; a write is a savepoint,
// so that one that fails takes back only itself and never commits the others.
Retcode SqliteTable::beginWrite()
{
    if (!attached_)
        return stCursorNotOpen;
    inSavepoint_ = session_ && session_->inTransaction();
    if (!inSavepoint_)
        return stepDone(begin_);
    // SQLite ended the transaction after an earlier failure: a write now would be one of
    // its own, committed at once.
    if (sqlite3_get_autocommit(db())) {
        inSavepoint_ = false;
        return stTransactionLost;
    }
    const Retcode r = stepDone(savepoint_);
    if (r != stOk)
        inSavepoint_ = false;
    return r;
}

Retcode SqliteTable::commit()
{
    const Retcode r = stepDone(commit_);
    if (r != stOk)
        rollback();
    return r;
}

Retcode SqliteTable::endWrite(Retcode r, int rowsAdded)
{
    if (inSavepoint_) {
        inSavepoint_ = false;
        if (sqlite3_get_autocommit(db())) {
            // The failure (disk full, input/output) took the whole transaction with it.
            session_->transactionLost();
            return r;
        }
        if (r == stOk) {
            r = stepDone(release_);
            if (r == stOk) {
                ++ownWrites_;
                ownRowsAdded_ += rowsAdded;
                return r;
            }
        }
        (void)stepDone(rollbackTo_);
        (void)stepDone(release_);
        return r;
    }
    if (r != stOk) {
        rollback();
        return r;
    }
    r = commit();
    if (r == stOk) {
        ++ownWrites_;
        ownRowsAdded_ += rowsAdded;
    }
    return r;
}

void SqliteTable::rollback()
{
    if (db() && !sqlite3_get_autocommit(db()))
        stepDone(rollback_);
}

Retcode SqliteTable::insert(const Values& values)
{
    const Session::FileUse fileUse(session_, path_, Session::FileUse::writing);
    if (Retcode r = beginWrite(); r != stOk)
        return r;
    Retcode r;
    {
        StatementUse use(insert_);
        bindValues(use.get(), values);
        const int rc = sqlite3_step(use.get());
        r = rc == SQLITE_DONE ? Retcode{stOk} : statusFromSqlite(sqlite3_extended_errcode(db()), lastErrno());
    }
    return endWrite(r, 1);
}

Retcode SqliteTable::update(const Key& oldKey, const Values& values)
{
    const Session::FileUse fileUse(session_, path_, Session::FileUse::writing);
    if (Retcode r = beginWrite(); r != stOk)
        return r;
    bool found = false;
    Retcode r = exists(oldKey, found);
    if (r == stOk && !found)
        r = stRecordDeleted;
    if (r == stOk) {
        StatementUse use(update_);
        bindValues(use.get(), values);
        bindKey(use.get(), oldKey, static_cast<int>(values.size()) + 1);
        const int rc = sqlite3_step(use.get());
        r = rc == SQLITE_DONE ? Retcode{stOk} : statusFromSqlite(sqlite3_extended_errcode(db()), lastErrno());
    }
    return endWrite(r, 0);
}

Retcode SqliteTable::remove(const Key& key, int index, bool& rowsAfter)
{
    const Session::FileUse fileUse(session_, path_, Session::FileUse::writing);
    rowsAfter = false;
    if (Retcode r = beginWrite(); r != stOk)
        return r;
    Retcode r;
    {
        StatementUse use(delete_);
        bindKey(use.get(), key);
        const int rc = sqlite3_step(use.get());
        r = rc == SQLITE_DONE ? Retcode{stOk} : statusFromSqlite(sqlite3_extended_errcode(db()), lastErrno());
        if (r == stOk && sqlite3_changes(db()) == 0)
            r = stRecordDeleted;
    }
    if (r == stOk && !hasIndex(index))
        r = stNoSuchIndex;
    if (r == stOk) {
        StatementUse use(orders_[static_cast<std::size_t>(index)]->after);
        bindKey(use.get(), fromPrimary(key, index));
        const int rc = sqlite3_step(use.get());
        rowsAfter = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            r = statusFromSqlite(rc);
    }
    return endWrite(r, -1);
}

}  // namespace store_detail

#include "store/engine/sqlite/sqlitetable.h"

#include "store/engine/sqlite/session.h"
#include "store/engine/sqlite/sqlitestatus.h"
#include "store/cards/tablelayout.h"

#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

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
                         &after_, &begin_, &commit_, &rollback_})
        s->finalize();
    search_.clear();
    pages_.clear();
    if (attached_ && db()) {
        Statement detach;
        if (detach.prepare(db(), "DETACH DATABASE " + quoted(schema_)) == SQLITE_OK)
            sqlite3_step(detach.get());
    }
    attached_ = false;
}

Retcode SqliteTable::prepare(Statement& s, const std::string& sql)
{
    if (!db())
        return stDatabaseNotOpen;
    return statusFromSqlite(s.prepare(db(), sql));
}

Retcode SqliteTable::attach(const std::string& fileName)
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
        {after_, "SELECT 1 FROM " + table_ + " WHERE " + key + " > (" + keyParams(1) + ") LIMIT 1"},
        {begin_, "BEGIN IMMEDIATE"},
        {commit_, "COMMIT"},
        {rollback_, "ROLLBACK"},
    };
    for (auto& p : all)
        if (Retcode r = prepare(p.s, p.sql); r != stOk)
            return r;
    search_ = std::vector<Statement>(keyCount());
    for (std::size_t n = 1; n <= keyCount(); ++n) {
        // The first n key fields, compared as a row value so that the primary key serves.
        std::string prefix, params;
        for (std::size_t i = 0; i < n; ++i) {
            prefix += (i ? ", " : "") + quoted(info_->fields[info_->keyFields[i]].name);
            params += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        const std::string sql = "SELECT " + cols + " FROM " + table_ + " WHERE (" + prefix + ") = (" + params +
                                ") ORDER BY " + keyList() + " LIMIT 1";
        if (Retcode r = prepare(search_[n - 1], sql); r != stOk)
            return r;
    }
    return stOk;
}

bool SqliteTable::keyOf(const Values& values, Key& key) const
{
    key = Key{};
    for (std::size_t i = 0; i < keyCount(); ++i) {
        const unsigned f = info_->keyFields[i];
        if (f >= values.size() || values[f].kind != BRecord::Value::integer)
            return false;
        key[i] = values[f].number;
    }
    return true;
}

std::uint64_t SqliteTable::lockByte(const Key& key) const
{
    // CARDS: the card number; TEL: card number and entry number side by side.
    if (info_->kind == schema::Table::cards)
        return static_cast<std::uint32_t>(key[0]);
    return (std::uint64_t{static_cast<std::uint32_t>(key[1])} << 16) | static_cast<std::uint16_t>(key[0]);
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

Retcode SqliteTable::dataVersion(std::int64_t& version)
{
    if (!attached_)
        return stCursorNotOpen;
    StatementUse use(dataVersion_);
    const int rc = sqlite3_step(use.get());
    if (rc != SQLITE_ROW)
        return statusFromSqlite(rc);
    version = sqlite3_column_int64(use.get(), 0);
    return stOk;
}

Retcode SqliteTable::count(std::int32_t& rows)
{
    if (!attached_)
        return stCursorNotOpen;
    StatementUse use(count_);
    const int rc = sqlite3_step(use.get());
    if (rc != SQLITE_ROW)
        return statusFromSqlite(rc);
    rows = static_cast<std::int32_t>(sqlite3_column_int64(use.get(), 0));
    return stOk;
}

SqliteTable::PageStatements* SqliteTable::pageStatements(std::uint64_t mask, Retcode& status)
{
    auto it = pages_.find(mask);
    if (it != pages_.end())
        return it->second.get();
    auto ps = std::make_unique<PageStatements>();
    std::string cols;
    for (std::size_t f = 0; f < info_->fields.size(); ++f)
        if (mask & (std::uint64_t{1} << f))
            cols += (cols.empty() ? "" : ", ") + quoted(info_->fields[f].name);
    std::string asc, desc;
    for (unsigned f : info_->keyFields) {
        asc += (asc.empty() ? "" : ", ") + quoted(info_->fields[f].name);
        desc += (desc.empty() ? "" : ", ") + quoted(info_->fields[f].name) + " DESC";
    }
    // Only rows with whole-number keys: a key another program stored as text or a real
    // (its CHECK rules switched off) has no place in the cursor's key order, and walking
    // onto it would send the next page back to an earlier row for ever.
    std::string integral;
    for (unsigned f : info_->keyFields)
        integral += (integral.empty() ? "" : " AND ") + std::string("typeof(") + quoted(info_->fields[f].name) +
                    ") = 'integer'";
    const std::string base = "SELECT " + cols + " FROM " + table_ + " WHERE " + integral;
    const std::string key = "(" + keyList() + ")";
    const std::string limit = " LIMIT " + std::to_string(pageRows);
    status = prepare(ps->forwardFrom, base + " AND " + key + " > (" + keyParams(1) + ") ORDER BY " + asc + limit);
    if (status == stOk)
        status = prepare(ps->forwardAll, base + " ORDER BY " + asc + limit);
    if (status == stOk)
        status = prepare(ps->backwardFrom, base + " AND " + key + " < (" + keyParams(1) + ") ORDER BY " + desc + limit);
    if (status == stOk)
        status = prepare(ps->backwardAll, base + " ORDER BY " + desc + limit);
    if (status != stOk)
        return nullptr;
    return pages_.emplace(mask, std::move(ps)).first->second.get();
}

int SqliteTable::readRows(sqlite3_stmt* st, RowPage& page) const
{
    std::vector<bool> numberSlot;
    std::vector<int> keyOfSlot;
    for (unsigned f : page.heldFields) {
        numberSlot.push_back(info_->fields[f].bits != 0);
        int keyIndex = -1;
        for (std::size_t i = 0; i < keyCount(); ++i)
            if (info_->keyFields[i] == f)
                keyIndex = static_cast<int>(i);
        keyOfSlot.push_back(keyIndex);
    }
    page.keys.reserve(pageRows);
    page.cells.reserve(static_cast<std::size_t>(pageRows * page.slots));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Key k{};
        for (int c = 0; c < page.slots; ++c) {
            RowPage::Cell cell;
            // Text fields are asked for their text at once (NULL comes back as no text);
            // key fields are integers by the table's own rules; other number fields
            // need their type.
            if (const int keyIndex = keyOfSlot[static_cast<std::size_t>(c)]; keyIndex >= 0) {
                cell.kind = BRecord::Value::integer;
                cell.number = sqlite3_column_int64(st, c);
                k[static_cast<std::size_t>(keyIndex)] = cell.number;
            } else if (numberSlot[static_cast<std::size_t>(c)]) {
                if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
                    cell.kind = BRecord::Value::integer;
                    cell.number = sqlite3_column_int64(st, c);
                } else if (sqlite3_column_type(st, c) != SQLITE_NULL) {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    cell.kind = BRecord::Value::text;
                    cell.offset = static_cast<std::uint32_t>(page.arena.size());
                    cell.length = static_cast<std::uint32_t>(sqlite3_column_bytes(st, c));
                    page.arena.append(p ? p : "", cell.length);
                }
            } else if (const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c))) {
                cell.kind = BRecord::Value::text;
                cell.offset = static_cast<std::uint32_t>(page.arena.size());
                cell.length = static_cast<std::uint32_t>(sqlite3_column_bytes(st, c));
                page.arena.append(p, cell.length);
            }
            page.cells.push_back(cell);
        }
        page.keys.push_back(k);
    }
    return rc;
}

Retcode SqliteTable::fillPage(RowPage& page, std::uint64_t mask, const Key* from, bool forward)
{
    if (!attached_)
        return stCursorNotOpen;
    for (unsigned f : info_->keyFields)
        mask |= std::uint64_t{1} << f;
    Retcode status = stOk;
    PageStatements* ps = pageStatements(mask, status);
    if (!ps)
        return status;
    page.reset(mask, info_->fields.size());
    const Statement& s = forward ? (from ? ps->forwardFrom : ps->forwardAll) : (from ? ps->backwardFrom : ps->backwardAll);
    StatementUse use(s);
    sqlite3_stmt* st = use.get();
    if (from)
        bindKey(st, *from);
    const int rc = readRows(st, page);
    if (rc != SQLITE_DONE) {
        page.reset(mask, info_->fields.size());
        return statusFromSqlite(rc);
    }
    const bool full = page.keys.size() == static_cast<std::size_t>(pageRows);
    if (!forward) {
        std::reverse(page.keys.begin(), page.keys.end());
        const std::size_t rows = page.keys.size();
        const auto slots = static_cast<std::size_t>(page.slots);
        for (std::size_t r = 0; r < rows / 2; ++r)
            std::swap_ranges(page.cells.begin() + static_cast<std::ptrdiff_t>(r * slots),
                             page.cells.begin() + static_cast<std::ptrdiff_t>((r + 1) * slots),
                             page.cells.begin() + static_cast<std::ptrdiff_t>((rows - 1 - r) * slots));
    }
    // The range the page holds completely.
    if (forward) {
        page.loInfinite = from == nullptr;
        page.loInclusive = false;
        if (from)
            page.lo = *from;
        page.hiInfinite = !full;
        page.hiInclusive = true;
        if (full)
            page.hi = page.keys.back();
    } else {
        page.hiInfinite = from == nullptr;
        page.hiInclusive = false;
        if (from)
            page.hi = *from;
        page.loInfinite = !full;
        page.loInclusive = true;
        if (full)
            page.lo = page.keys.front();
    }
    page.filled = true;
    return stOk;
}

Retcode SqliteTable::fetchRow(const Key& key, Values& values, bool& found)
{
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
    any = false;
    if (!attached_)
        return stCursorNotOpen;
    StatementUse use(anyRow_);
    const int rc = sqlite3_step(use.get());
    any = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? Retcode{stOk} : statusFromSqlite(rc);
}

Retcode SqliteTable::searchPage(const Values& values, int n, RowPage& page, bool& found)
{
    found = false;
    if (!attached_)
        return stCursorNotOpen;
    const std::size_t fields = info_->fields.size();
    page.reset(fields >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << fields) - 1, fields);
    StatementUse use(search_[static_cast<std::size_t>(n - 1)]);
    for (int i = 0; i < n; ++i) {
        const auto& v = values[info_->keyFields[static_cast<std::size_t>(i)]];
        if (v.kind != BRecord::Value::integer)
            return stOk;   // a blank key field matches nothing
        sqlite3_bind_int64(use.get(), i + 1, v.number);
    }
    const int rc = readRows(use.get(), page);
    if (rc != SQLITE_DONE) {
        page.reset(page.mask, fields);
        return statusFromSqlite(rc);
    }
    if (page.rows() == 0)
        return stOk;
    // The page holds exactly the row found, whole.
    page.loInfinite = page.hiInfinite = false;
    page.loInclusive = page.hiInclusive = true;
    page.lo = page.hi = page.keys.front();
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
Retcode SqliteTable::beginWrite()
{
    if (!attached_)
        return stCursorNotOpen;
    return stepDone(begin_);
}

Retcode SqliteTable::commit()
{
    const Retcode r = stepDone(commit_);
    if (r != stOk)
        rollback();
    return r;
}

Retcode SqliteTable::endWrite(Retcode r)
{
    if (r != stOk) {
        rollback();
        return r;
    }
    r = commit();
    if (r == stOk)
        ++ownWrites_;
    return r;
}

void SqliteTable::rollback()
{
    if (db() && !sqlite3_get_autocommit(db()))
        stepDone(rollback_);
}

Retcode SqliteTable::insert(const Values& values)
{
    if (Retcode r = beginWrite(); r != stOk)
        return r;
    Retcode r;
    {
        StatementUse use(insert_);
        bindValues(use.get(), values);
        const int rc = sqlite3_step(use.get());
        r = rc == SQLITE_DONE ? Retcode{stOk} : statusFromSqlite(sqlite3_extended_errcode(db()), lastErrno());
    }
    return endWrite(r);
}

Retcode SqliteTable::update(const Key& oldKey, const Values& values)
{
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
    return endWrite(r);
}

Retcode SqliteTable::remove(const Key& key, bool& rowsAfter)
{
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
    if (r == stOk) {
        StatementUse use(after_);
        bindKey(use.get(), key);
        const int rc = sqlite3_step(use.get());
        rowsAfter = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            r = statusFromSqlite(rc);
    }
    return endWrite(r);
}

}  // namespace store_detail

// One table on the database server as a session's cursors reach it: its layout as the
// server describes it, its statements, its record locks (advisory locks keyed by the
// table's registry id) and its change notices (the table's channel, read from the
// socket without a round trip).
#pragma once

#include "store/engine/pg/pgconnection.h"
#include "store/engine/pg/pgrecordlocks.h"
#include "store/engine/storetable.h"

#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace store_detail {

class PgSession;

class PgTable final : public StoreTable {
public:
    // The session keeps the table (and outlives it): a table opened again later in the
    // session is the same, with its layout read and its statements prepared.
    PgTable(PgSession& session, std::string name, std::string path, std::uint16_t lockId);
    ~PgTable() override = default;
    PgTable(const PgTable&) = delete;
    PgTable& operator=(const PgTable&) = delete;

    // Reads the table's layout (relation oid given) and checks it is kind's exactly;
    // finds TEL's index by card; listens on the table's channel.
    [[nodiscard]] Retcode attach(std::int64_t oid, schema::Table kind);
    const std::string& name() const { return name_; }
    std::uint16_t lockId() const { return lockId_; }
    void noteRollback() { ++ownWrites_; ++rollbacks_; }

    bool attached() const override { return info_ != nullptr; }
    const std::string& path() const override { return path_; }
    std::shared_ptr<const TableInfo> info() const override { return info_; }
    const TableInfo& layout() const override { return *info_; }
    std::size_t keyCount() const override { return info_->keyFields.size(); }

    // Whether every order a table of its kind can have is there (TEL's index by card).
    bool hasEveryOrder() const { return info_ && (info_->kind != schema::Table::tel || orders_.size() > 1); }

    std::uint64_t ownWrites() const override { return ownWrites_; }
    std::int64_t ownRowsAdded() const override { return ownRowsAdded_; }
    std::uint64_t rollbacks() const override { return rollbacks_; }
    PgRecordLocks& locks() override { return locks_; }

    Retcode dataVersion(std::int64_t& version, bool poll = false) override;
    Retcode count(std::int32_t& rows) override;
    // A page is a round trip to the server: a long walk reads many rows at once.
    int longPageRows() const override { return longRows; }
    Retcode countMatching(unsigned field, TextMatch match, std::string_view example, std::int32_t& rows,
                          bool& anyRow, bool& answered) override;
    Retcode fillPage(RowPage& page, std::uint64_t mask, const Key* from, bool forward, int index,
                     int rows) override;
    Retcode fetchRow(const Key& key, Values& values, bool& found) override;
    Retcode exists(const Key& key, bool& found) override;
    Retcode anyRow(bool& any) override;
    Retcode searchPage(const Values& values, int n, RowPage& page, bool& found, int index, int rows) override;

    Retcode insert(const Values& values) override;
    Retcode update(const Key& oldKey, const Values& values) override;
    Retcode remove(const Key& key, int index, bool& rowsAfter) override;

private:
    const KeyOrder* keyOrder(int index) const override;
    static constexpr int longRows = 4096;
    struct PageStatements {
        std::unique_ptr<PgStatement> forwardFrom, forwardAll, backwardFrom, backwardAll;
    };
    struct RowOrder : KeyOrder {
        std::unique_ptr<PgStatement> remove;    // deletes by primary key, tells of rows after
        std::unique_ptr<PgStatement> searchWhole;   // every key field given
        std::map<std::pair<std::size_t, int>, std::unique_ptr<PgStatement>> searchOpen;   // (fields given, rows)
    };

    // The next page of a long walk, asked for while the caller reads the present one,
    // and what it was asked as.
    struct ReadAhead {
        std::uint64_t id = 0;
        int index = 0, rows = 0;
        std::uint64_t mask = 0;
        bool forward = true;
        Key from{};
        std::uint64_t ownWrites = 0;
    };

    Retcode readLayout(std::int64_t oid, schema::Table kind, std::vector<int>& attnums);
    Retcode findCardIndex(std::int64_t oid, const std::vector<int>& attnums, bool& found);
    void prepareStatements();
    PageStatements& pageStatements(int index, std::uint64_t mask, int rows);
    PgStatement& searchStatement(RowOrder& order, int index, std::size_t n, int rows);
    Retcode run(PgStatement& s, const PgParams& p, PgResult& r);
    // A write: on its own, or inside the session's transaction a savepoint, so that one
    // that fails takes back only itself. rowsAdded: what it does to the number of rows
    // once it went in (a delete tells by its result).
    Retcode write(PgStatement& s, const PgParams& p, PgResult& r, int rowsAdded);
    // Appends the result's rows (columns: page.heldFields) to page.
    void readRows(const PgResult& r, RowPage& page, int index) const;
    // The next page after the rows of r (a full page just read), asked for now; its id.
    std::uint64_t sendAhead(const PgResult& r, const RowPage& page, const ReadAhead& asked, PgStatement& next);
    // The page sent ahead as id when it is the one now asked for and nothing the session
    // did since could change it; had is false otherwise.
    Retcode takeAhead(std::uint64_t id, const ReadAhead& asked, PgResult& r, bool& had);
    void readRow(const PgResult& r, int row, Values& values) const;
    void bindKey(PgParams& p, const Key& key) const;
    void bindValues(PgParams& p, const Values& values) const;
    std::string column(unsigned field) const;
    std::string keyParam(unsigned field, int n) const;
    std::string orderColumns(int index, const char* dir = "") const;
    std::string orderParams(int index, int first, std::size_t count) const;

    PgSession* session_;
    std::string name_, path_, quoted_;
    std::shared_ptr<TableInfo> info_;
    PgRecordLocks locks_;
    std::uint16_t lockId_;
    std::uint64_t ownWrites_ = 0;
    std::int64_t ownRowsAdded_ = 0;
    std::uint64_t rollbacks_ = 0;
    std::int64_t version_ = 0;
    std::string cols_;
    ReadAhead ahead_;

    std::unique_ptr<PgStatement> count_, fetchRow_, exists_, anyRow_, insert_, update_;
    std::vector<std::unique_ptr<RowOrder>> orders_;
    std::map<std::tuple<int, std::uint64_t, int>, PageStatements> pages_;   // (index, fields, rows)
    std::map<std::pair<unsigned, TextMatch>, std::unique_ptr<PgStatement>> matches_;   // by field and match
};

}  // namespace store_detail

// The TEL rows of a range of cards in card-number, then entry-number order, read along
// TEL's own key rather than through its index by card: that index does not hold the
// other fields, so each of its rows costs a look-up into the key. Entry numbers count
// from 1 on each card, so the rows of a range lie in one run of the key for each entry
// number in use; the runs are read side by side and merged.
#pragma once

#include "store/bulk/bulkpath.h"
#include "store/bulk/bulkread.h"
#include "store/engine/sqlite/statement.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace bulkload {

class TelKeyRuns final : public RowSource {
public:
    // Runs of this many entry numbers at most; the rows of any further ones come
    // through the index, with a look-up each.
    static constexpr std::size_t defaultRuns = 16;

    TelKeyRuns();
    ~TelKeyRuns() override;
    TelKeyRuns(const TelKeyRuns&) = delete;
    TelKeyRuns& operator=(const TelKeyRuns&) = delete;

    // Finds the entry numbers reader's TEL holds (one step into its key each); usable is
    // false when its rows cannot be read this way (an entry number that is NULL, in a
    // table another program made), for the caller to read them through the index.
    // TEL must have its index by card.
    [[nodiscard]] Retcode begin(BulkReader& reader, bool& usable, std::size_t runs = defaultRuns);
    // The rows of range next, as reader.telRowsByCardIn gives them. It must end before
    // the reader.
    [[nodiscard]] Retcode startRange(const CardRange& range);

    [[nodiscard]] Retcode next(bool& more) override;
    const StoredRow& row() const override;

private:
    struct Run;

    [[nodiscard]] Retcode step(Run& run);
    [[nodiscard]] Retcode lookUp(Run& run, bool& found);

    BulkReader* reader_ = nullptr;
    std::vector<std::unique_ptr<Run>> runs_;   // one for each entry number, then the rest
    store_detail::Statement lookUp_;
    CardRange range_;
    std::size_t current_ = 0;
    bool started_ = false;
};

}  // namespace bulkload

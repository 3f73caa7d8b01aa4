/*
 * Chooses between table files and a database server by the form of the cards path, and hands back
 * a loader or reader behind a common interface. isServerCardFile makes that choice for the other
 * functions, so the telephone path, loader and reader agree as long as they are asked for with the
 * same cards path. The server classes are returned directly, while those for files are wrapped in
 * the adapters here, which add no state or checks of their own. Callers own what the two factory
 * functions return.
 */
#include "transfer/tablebulk.h"

#include "store/bulk/bulkload.h"
#include "store/bulk/bulkread.h"
#include "store/cards/tablepath.h"
#include "store/engine/pg/pgbulkload.h"
#include "store/engine/pg/pgbulkpath.h"
#include "store/engine/pg/pgbulkread.h"
#include "transfer/fileerror.h"

namespace {

// The files' loader and reader as the bulk path's: each call passed on as it is.
class FileLoader final : public bulkload::TableLoader {
public:
    // The path and detail of a failure come from the wrapped loader, so they describe the last
    // call as that loader recorded it.
    const std::string& failedPath() const override { return files_.failedPath(); }
    const std::string& detail() const override { return files_.detail(); }
    Retcode begin(const std::string& cardsPath, const std::string& telPath) override
    {
        return files_.begin(cardsPath, telPath);
    }
    Retcode highestCardNo(std::int32_t& cardNo) override { return files_.highestCardNo(cardNo); }
    Retcode highestTelCardNo(std::int32_t& cardNo) override { return files_.highestTelCardNo(cardNo); }
    Retcode addCard(const bulkload::CardValues& card) override { return files_.addCard(card); }
    Retcode addTel(const bulkload::TelValues& tel) override { return files_.addTel(tel); }
    Retcode addCards(const std::vector<bulkload::CardValues>& cards) override { return files_.addCards(cards); }
    Retcode addTels(const std::vector<bulkload::TelValues>& tels) override { return files_.addTels(tels); }
    Retcode addCheckedCards(const std::vector<bulkload::CheckedCard>& cards) override
    {
        return files_.addCheckedCards(cards);
    }
    Retcode beginGroup() override { return files_.beginGroup(); }
    Retcode keepGroup() override { return files_.keepGroup(); }
    void dropGroup() override { files_.dropGroup(); }
    Retcode commit() override { return files_.commit(); }
    Retcode commitBatch() override { return files_.commitBatch(); }
    Retcode beginBatch() override { return files_.beginBatch(); }
    void rollback() override { files_.rollback(); }

private:
    // Held by value: the file loader lives exactly as long as this wrapper, and whatever state it
    // carries from one call to the next is kept here.
    bulkload::BulkLoader files_;
};

// Gives a file's row stream the row source interface, so that a caller can walk telephone rows
// without knowing where they come from.
class FileRows final : public bulkload::RowSource {
public:
    Retcode next(bool& more) override { return stream.next(more); }
    const bulkload::StoredRow& row() const override { return stream.row(); }

    // Public because telRowsByCard has the reader set it up in place, after the wrapper has been
    // made.
    bulkload::RowStream stream;
};

class FileReader final : public bulkload::TableReader {
public:
    const std::string& failedPath() const override { return files_.failedPath(); }
    const std::string& detail() const override { return files_.detail(); }
    Retcode begin(const std::string& cardsPath, const std::string& telPath) override
    {
        return files_.begin(cardsPath, telPath);
    }
    Retcode readCardRows(const std::function<bool(const bulkload::StoredRow&)>& visit) override
    {
        return files_.readCardRows(visit);
    }
    Retcode readTelRows(const std::function<bool(const bulkload::StoredRow&)>& visit) override
    {
        return files_.readTelRows(visit);
    }
    Retcode readCards(const std::function<bool(const bulkload::CardValues&)>& visit) override
    {
        return files_.readCards(visit);
    }
    Retcode readTels(const std::function<bool(const bulkload::TelValues&)>& visit) override
    {
        return files_.readTels(visit);
    }
    Retcode telRowsByCard(std::unique_ptr<bulkload::RowSource>& rows) override
    {
        // The wrapper is made first so that the reader can fill the stream where it will stay;
        // moving the pointer afterwards does not move the stream. rows is replaced even when the
        // call fails, so the status, not the pointer, tells whether it can be read.
        auto stream = std::make_unique<FileRows>();
        const Retcode rc = files_.telRowsByCard(stream->stream);
        rows = std::move(stream);
        return rc;
    }
    Retcode mostTelRowsOfACard(std::int64_t& most) override { return files_.mostTelRowsOfACard(most); }
    Retcode hasTelCardIndex(bool& found) override { return files_.hasTelCardIndex(found); }
    void end() override { files_.end(); }

private:
    bulkload::BulkReader files_;
};

}  // namespace

bool isServerCardFile(const std::string& cardsPath)
{
    return store_detail::isPgTablePath(cardsPath);
}

// For a server path the sibling's name is worked out from the path itself; nothing is opened or
// looked up in this function.
std::string telPathFor(const std::string& cardsPath)
{
    return isServerCardFile(cardsPath) ? store_detail::pgTelPath(cardsPath) : telTablePath(cardsPath);
}

std::string shownPath(const std::string& cardsPath)
{
    return store_detail::pgShownPath(cardsPath);
}

// A file path passes unexamined, so stOk says nothing about whether the file exists. error is
// written only on failure.
Retcode checkCardFilePath(const std::string& cardsPath, std::string& error)
{
    if (!isServerCardFile(cardsPath))
        return stOk;
    store_detail::PgTablePath parsed;
    std::string why;
    // Only the status and the reason are used; the parsed parts are dropped. The message is built
    // from shownPath, not from cardsPath, so that a password in the path does not reach the user's
    // screen or a log.
    const Retcode rc = store_detail::parsePgTablePath(cardsPath, store_detail::pgDefaultCardsTable, parsed, why);
    if (rc != stOk)
        error = fileError(shownPath(cardsPath), rc, why);
    return rc;
}

// The loader comes back not yet begun: the caller still passes both paths to begin, with the same
// cardsPath that chose the loader here.
std::unique_ptr<bulkload::TableLoader> bulkLoaderFor(const std::string& cardsPath)
{
    if (isServerCardFile(cardsPath))
        return std::make_unique<bulkload::PgBulkLoader>();
    return std::make_unique<FileLoader>();
}

// Makes the same choice as bulkLoaderFor, so a path that was loaded through the server is read
// through it too.
std::unique_ptr<bulkload::TableReader> bulkReaderFor(const std::string& cardsPath)
{
    if (isServerCardFile(cardsPath))
        return std::make_unique<bulkload::PgBulkReader>();
    return std::make_unique<FileReader>();
}

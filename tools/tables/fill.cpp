/*
 * Makes sample cards and loads them through a bulk loader chosen by the path. After begin the
 * loader is asked for the highest card number in use, the new cards are numbered on from it, and
 * they go in by batches, cards before their telephone entries. Every failure returns before
 * commit.
 */
#include "tools/tables/fill.h"

#include "transfer/fileerror.h"
#include "transfer/tablebulk.h"
#include "tools/tables/sampledata.h"

#include <cstdint>
#include <limits>
#include <vector>

Retcode fillTables(const std::string& cardsPath, long count, unsigned seed, std::string& error)
{
    error.clear();
    if (count < 0) {
        error = fileError(cardsPath, stValueOutOfRange, "the number of cards must not be negative");
        return stValueOutOfRange;
    }

    const auto loader = bulkLoaderFor(cardsPath);
    // To be called straight after a failed loader call, while failedPath and detail speak of that
    // call.
    const auto failed = [&](Retcode status) {
        error = fileError(loader->failedPath(), status, loader->detail());
        return status;
    };
    if (const Retcode rc = loader->begin(cardsPath, telPathFor(cardsPath)); rc != stOk)
        return failed(rc);

    std::int32_t highest = 0;
    if (const Retcode rc = loader->highestCardNo(highest); rc != stOk)
        return failed(rc);
    // Compares with the room left instead of adding count to highest: 2147483640 leaves room for 7
    // cards, so a count of 8 is refused.
    if (count > std::numeric_limits<std::int32_t>::max() - static_cast<long>(highest)) {
        error = fileError(shownPath(cardsPath), stValueOutOfRange,
                          "card numbers would pass " + std::to_string(std::numeric_limits<std::int32_t>::max()));
        return stValueOutOfRange;
    }

    // Cards go in many at a time, the fastest way the loader has.
    constexpr long batch = 10000;
    SampleCards samples(seed);
    bulkload::CardValues card;
    std::vector<bulkload::TelValues> tels;
    std::vector<bulkload::CardValues> pendingCards;
    std::vector<bulkload::TelValues> pendingTels;
    for (long i = 1; i <= count; ++i) {
        samples.next(static_cast<std::int32_t>(highest + i), card, tels);
        pendingCards.push_back(card);
        pendingTels.insert(pendingTels.end(), tels.begin(), tels.end());
        // 25000 cards go in as 10000, 10000 and 5000; the second test sends the short last batch.
        // A count of 0 skips the loop and still commits.
        if (i % batch == 0 || i == count) {
            if (const Retcode rc = loader->addCards(pendingCards); rc != stOk)
                return failed(rc);
            if (const Retcode rc = loader->addTels(pendingTels); rc != stOk)
                return failed(rc);
            pendingCards.clear();
            pendingTels.clear();
        }
    }
    if (const Retcode rc = loader->commit(); rc != stOk)
        return failed(rc);
    return stOk;
}

// The table tool's bulk load against SQLite's own inserts of the same rows: N sample
// cards (200,000 or the number given) and their entries into fresh tables in one
// transaction, best of three. The floor is the same rows through SQLite's C API with the
// same 20-row statements on a connection of its own, once with the files' CHECK
// constraints evaluated (what the loader asks of the engine) and once with them
// ignored, which shows what those rules cost the engine.
#include "bench/sqlitefloor.h"
#include "store/bulk/bulkload.h"
#include "tools/tables/sampledata.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using sqlitefloor::Rows;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

Rows sampleRows(long count)
{
    Rows rows;
    SampleCards samples(1);
    bulkload::CardValues card;
    std::vector<bulkload::TelValues> tels;
    for (long i = 1; i <= count; ++i) {
        samples.next(static_cast<std::int32_t>(i), card, tels);
        rows.cards.push_back(card);
        rows.tels.insert(rows.tels.end(), tels.begin(), tels.end());
    }
    sqlitefloor::sortTels(rows);
    return rows;
}

double loaderSeconds(const std::string& dir, const Rows& rows)
{
    sqlitefloor::freshTables(dir);
    const auto t = Clock::now();
    bulkload::BulkLoader loader;
    if (loader.begin(dir + "/CARDS.DB", dir + "/TEL.DB") != stOk || loader.addCards(rows.cards) != stOk ||
        loader.addTels(rows.tels) != stOk || loader.commit() != stOk) {
        std::fprintf(stderr, "the load failed: %s\n", loader.detail().c_str());
        std::exit(1);
    }
    return secondsSince(t);
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 200000;
    const std::string dir = (std::filesystem::temp_directory_path() / ("ringlore-bulk-" + std::to_string(getpid())))
                                .string();
    const Rows rows = sampleRows(count);
    double loader = 1e9, checked = 1e9, unchecked = 1e9;
    for (int round = 0; round < 3; ++round) {
        loader = std::min(loader, loaderSeconds(dir, rows));
        checked = std::min(checked, sqlitefloor::sqliteSeconds(dir, rows, true));
        unchecked = std::min(unchecked, sqlitefloor::sqliteSeconds(dir, rows, false));
    }
    std::filesystem::remove_all(dir);
    std::printf("bulk load of %ld cards, %zu entries (best of 3)\n", count, rows.tels.size());
    std::printf("  loader                       %8.3f s\n", loader);
    std::printf("  SQLite, CHECK evaluated      %8.3f s   loader ratio %.2fx\n", checked, loader / checked);
    std::printf("  SQLite, CHECK ignored        %8.3f s   loader ratio %.2fx\n", unchecked, loader / unchecked);
    std::printf("  the engine's CHECK cost: %.2fx the unchecked load\n", checked / unchecked);
    return 0;
}

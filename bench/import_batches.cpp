// The import in batches against what it did before: parse the file, then write every
// card in one transaction. N sample cards (200,000 or the number given) are exported to
// vCard 4.0 and imported into fresh tables, best of three. The floor is the dry run (the
// same file read and mapped, nothing written) plus the same rows, read back, loaded by
// the bulk loader in one transaction.
#include "store/bulk/bulkload.h"
#include "store/bulk/bulkread.h"
#include "store/cards/tablepath.h"
#include "tools/tables/create.h"
#include "tools/tables/fill.h"
#include "transfer/export.h"
#include "transfer/import.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "import_batches_bench: %s\n", what.c_str());
    std::exit(1);
}

std::string freshTables(const fs::path& dir)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cards = (dir / "CARDS.DB").string();
    bool telExisted = false;
    std::string error;
    if (createTables(cards, telExisted, error) != stOk)
        die(error);
    return cards;
}

double timeImport(const fs::path& dir, const std::string& file, long expected, bool dryRun)
{
    const std::string cards = freshTables(dir);
    std::ostringstream report;
    ImportSummary summary;
    std::string error;
    const auto t = Clock::now();
    if (importFiles(cards, {file}, dryRun, report, summary, error) != stOk)
        die(error);
    const double seconds = secondsSince(t);
    if (summary.imported != expected)
        die("imported " + std::to_string(summary.imported) + " of " + std::to_string(expected));
    return seconds;
}

// The rows of the tables at cards, loaded into fresh tables in one transaction.
double timeOneTransaction(const std::string& from, const fs::path& dir)
{
    std::vector<bulkload::CardValues> cards;
    std::vector<bulkload::TelValues> tels;
    {
        bulkload::BulkReader reader;
        if (reader.begin(from, telTablePath(from)) != stOk
            || reader.readCards([&](const bulkload::CardValues& c) { cards.push_back(c); return true; }) != stOk
            || reader.readTels([&](const bulkload::TelValues& t) { tels.push_back(t); return true; }) != stOk)
            die("cannot read " + from);
    }
    const std::string to = freshTables(dir);
    bulkload::BulkLoader loader;
    const auto t = Clock::now();
    if (loader.begin(to, telTablePath(to)) != stOk || loader.addCards(cards) != stOk || loader.addTels(tels) != stOk
        || loader.commit() != stOk)
        die("cannot load " + to + ": " + loader.detail());
    return secondsSince(t);
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 200000;
    const fs::path root = fs::temp_directory_path() / ("ringlore-import-batches-" + std::to_string(getpid()));
    const std::string source = freshTables(root / "source");
    std::string error;
    if (fillTables(source, count, 1, error) != stOk)
        die(error);
    const std::string file = (root / "cards.vcf").string();
    ExportSummary exported;
    if (exportTables(source, ExportFormat::vcard4, file, exported, error) != stOk)
        die(error);

    double batched = 1e9, parse = 1e9, one = 1e9;
    for (int r = 0; r < 3; ++r) {
        batched = std::min(batched, timeImport(root / "batched", file, count, false));
        parse = std::min(parse, timeImport(root / "dry", file, count, true));
        one = std::min(one, timeOneTransaction((root / "batched" / "CARDS.DB").string(), root / "one"));
    }
    std::printf("\nimport of %ld cards (vCard 4.0, %.1f MB)\n", count, static_cast<double>(fs::file_size(file)) / 1e6);
    std::printf("  in batches (as now)                  %7.3f s\n", batched);
    std::printf("  floor: read and map %.3f s + one transaction %.3f s = %7.3f s (as before)\n", parse, one,
                parse + one);
    std::printf("  ratio %.2fx\n", batched / (parse + one));
    fs::remove_all(root);
    return 0;
}

// The import in batches against what it did before: parse the file, then write every
// card in one transaction. N sample cards (200,000 or the number given) are exported to
// vCard 4.0 and imported into fresh tables, best of three. The floor is the dry run (the
// same file read and mapped, nothing written) plus the same rows, read back, loaded by
// the bulk loader in one transaction.
#include "bench/exchangesetup.h"
#include "store/bulk/bulkload.h"
#include "store/bulk/bulkread.h"
#include "store/cards/tablepath.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchsetup;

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
    const std::string source = filledTables(root / "source", count);
    const std::string file = (root / "cards.vcf").string();
    exportTo(source, ExportFormat::vcard4, file);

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

// Export and import of a filled table (vCard 4.0 and CSV), beside Debian's abook
// converting the same vCard file to CSV in the same run (abook is only timed, as a
// yardstick). Sizes from the arguments, 100,000 cards when none are given. Then one card
// of many telephone lines beside as many cards of one line.
#include "tools/tables/create.h"
#include "transfer/export.h"
#include "tools/tables/fill.h"
#include "transfer/import.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "exchange_bench: %s\n", what.c_str());
    std::exit(1);
}

std::string freshTables(const fs::path& dir)
{
    fs::create_directories(dir);
    const std::string cards = (dir / "CARDS.DB").string();
    bool telExisted = false;
    std::string error;
    if (createTables(cards, telExisted, error) != stOk)
        die(error);
    return cards;
}

double timeExport(const std::string& cards, ExportFormat format, const std::string& out)
{
    ExportSummary summary;
    std::string error;
    const auto t = Clock::now();
    if (exportTables(cards, format, out, summary, error) != stOk)
        die(error);
    return secondsSince(t);
}

double timeImport(const fs::path& dir, const std::string& file, long expected)
{
    const std::string cards = freshTables(dir);
    std::ostringstream report;
    ImportSummary summary;
    std::string error;
    const auto t = Clock::now();
    if (importFiles(cards, {file}, false, report, summary, error) != stOk)
        die(error);
    const double s = secondsSince(t);
    if (summary.imported != expected)
        die("imported " + std::to_string(summary.imported) + " of " + std::to_string(expected) + " cards:\n" +
            report.str().substr(0, 2000));
    return s;
}

// abook's own conversion of the vCard file to CSV; negative when abook is not there.
double timeAbook(const std::string& vcf, const std::string& csv)
{
    if (std::system("command -v abook >/dev/null 2>&1") != 0)
        return -1;
    fs::remove(csv);   // abook will not write over a file
    const std::string command = "abook --convert --informat vcard --infile '" + vcf +
                                "' --outformat csv --outfile '" + csv + "' >/dev/null 2>&1";
    const auto t = Clock::now();
    const int rc = std::system(command.c_str());
    const double s = secondsSince(t);
    if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0)
        return -1;
    return s;
}

long linesOf(const std::string& path)
{
    std::ifstream in(path);
    long n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

void run(long count, const fs::path& root)
{
    const fs::path dir = root / std::to_string(count);
    const std::string source = freshTables(dir / "source");
    std::string error;
    if (fillTables(source, count, 1, error) != stOk)
        die(error);
    const std::string vcf = (dir / "cards.vcf").string();
    const std::string csv = (dir / "cards.csv").string();

    // The best of a few rounds: this machine's other work shows up as noise.
    constexpr int rounds = 3;
    double exportVcf = 1e9, importVcf = 1e9, exportCsv = 1e9, importCsv = 1e9, abook = 1e9;
    const std::string abookCsv = (dir / "abook.csv").string();
    for (int round = 0; round < rounds; ++round) {
        const fs::path r = dir / ("round" + std::to_string(round));
        exportVcf = std::min(exportVcf, timeExport(source, ExportFormat::vcard4, vcf));
        importVcf = std::min(importVcf, timeImport(r / "from-vcf", vcf, count));
        exportCsv = std::min(exportCsv, timeExport(source, ExportFormat::csv, csv));
        importCsv = std::min(importCsv, timeImport(r / "from-csv", csv, count));
        abook = std::min(abook, timeAbook(vcf, abookCsv));
        fs::remove_all(r);
    }

    std::printf("\n%ld cards (vCard file %.1f MB, CSV %.1f MB)\n", count,
                static_cast<double>(fs::file_size(vcf)) / 1e6, static_cast<double>(fs::file_size(csv)) / 1e6);
    std::printf("  export vCard 4.0   %7.3f s\n", exportVcf);
    std::printf("  import vCard 4.0   %7.3f s\n", importVcf);
    std::printf("  export CSV         %7.3f s\n", exportCsv);
    std::printf("  import CSV         %7.3f s\n", importCsv);
    if (abook < 0) {
        std::printf("  abook --convert    not run (abook is not installed, or it failed)\n");
        return;
    }
    std::printf("  abook --convert    %7.3f s  (vCard to CSV, %ld lines out)\n", abook, linesOf(abookCsv));
    std::printf("  ratio to abook: export vCard %.2fx, import vCard %.2fx, export CSV %.2fx, import CSV %.2fx"
                "  (target: below 1, and under 5 s each way)\n",
                exportVcf / abook, importVcf / abook, exportCsv / abook, importCsv / abook);
}

// One card of many telephone lines, beside the same lines as as many cards of one line
// each: the import's cost should grow with the lines alone, not with their square.
void runManyLines(const fs::path& root)
{
    std::printf("\none card of many telephone lines (the floor: the same lines as cards of one line)\n");
    for (const long lines : {10000L, 20000L, 40000L, 70000L}) {
        const fs::path dir = root / ("lines" + std::to_string(lines));
        fs::create_directories(dir);
        const std::string one = (dir / "one.vcf").string();
        const std::string many = (dir / "many.vcf").string();
        {
            std::ofstream out(one);
            out << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Card;Big\r\n";
            for (long i = 0; i < lines; ++i)
                out << "item" << i << ".TEL:" << 1000000 + i << "\r\nitem" << i << ".X-ABLabel:Line " << i << "\r\n";
            out << "END:VCARD\r\n";
            std::ofstream each(many);
            for (long i = 0; i < lines; ++i)
                each << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Card;Small\r\nitem1.TEL:" << 1000000 + i
                     << "\r\nitem1.X-ABLabel:Line " << i << "\r\nEND:VCARD\r\n";
        }
        double oneCard = 1e9, floor = 1e9;
        for (int round = 0; round < 3; ++round) {
            oneCard = std::min(oneCard, timeImport(dir / ("one" + std::to_string(round)), one, 1));
            floor = std::min(floor, timeImport(dir / ("many" + std::to_string(round)), many, lines));
        }
        std::printf("  %6ld lines  one card %7.3f s   %6ld cards %7.3f s   ratio %.2fx\n", lines, oneCard, lines,
                    floor, oneCard / floor);
        fs::remove_all(dir);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtol(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {100000};
    char pattern[] = "/tmp/ringlore-exchange-bench-XXXXXX";
    if (!mkdtemp(pattern))
        die("cannot make a temporary directory");
    const fs::path root = pattern;
    for (const long n : sizes)
        run(n, root);
    runManyLines(root);
    fs::remove_all(root);
    return 0;
}

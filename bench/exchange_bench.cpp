// Import and export of a filled table (vCard 4.0 and CSV) by the table tool, each in a
// process of its own, beside Debian's abook converting the same file in the same run
// (abook is only timed, as a yardstick): into its own format for an import, out of it
// for an export. The tool's peak memory is printed with each time, and the figures of
// the largest size beside those of the smallest. Each import is also shown beside its
// floor: SQLite's own cost of storing the rows it wrote (read back from its tables), through
// the C API as bench/bulk_load does, in the same run. Sizes from the arguments, 100,000
// and 1,000,000 cards when none are given. Then one card of many telephone lines beside
// as many cards of one line.
#include "bench/exchangesetup.h"
#include "bench/sqlitefloor.h"
#include "store/bulk/bulkread.h"
#include "store/cards/tablepath.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchsetup;

// The rows of either table the import hands the loader at a time (chunkRows in
// transfer/import.cpp).
constexpr std::size_t importChunkRows = 1000;

struct Figures {
    long count = 0;
    double vcfMB = 0, csvMB = 0;
    Run importVcf{1e9, 0}, importCsv{1e9, 0}, exportVcf{1e9, 0}, exportCsv{1e9, 0};
    Run abookFromVcf{1e9, 0}, abookFromCsv{1e9, 0}, abookToVcf{1e9, 0}, abookToCsv{1e9, 0};
    double floorVcf = 1e9, floorCsv = 1e9;   // SQLite's own cost of the rows each import wrote
    double chunkedVcf = 1e9, chunkedCsv = 1e9;   // the same in the import's chunks
};

// The rows an import wrote into the tables of cards.
sqlitefloor::Rows rowsOf(const std::string& cards)
{
    sqlitefloor::Rows rows;
    bulkload::BulkReader reader;
    if (reader.begin(cards, telTablePath(cards)) != stOk ||
        reader.readCards([&](const bulkload::CardValues& c) {
            rows.cards.push_back(c);
            return true;
        }) != stOk ||
        reader.readTels([&](const bulkload::TelValues& t) {
            rows.tels.push_back(t);
            return true;
        }) != stOk)
        die("cannot read back " + cards + ": " + reader.detail());
    reader.end();
    sqlitefloor::sortTels(rows);
    return rows;
}

// The better time of two; the larger peak, since a peak is what memory must hold.
void keepBest(Run& best, const Run& run)
{
    if (run.seconds < 0) {
        best.seconds = -1;
        return;
    }
    if (best.seconds >= 0)
        best.seconds = std::min(best.seconds, run.seconds);
    best.peakMiB = std::max(best.peakMiB, run.peakMiB);
}

// The best floor of a few rounds for the rows of the tables of cards, all at once and in
// the import's chunks; stored in fresh tables at dir. Run in a child process: the rows
// held here would count in the peak memory of every process this one starts later.
void floorSeconds(const std::string& cards, const std::string& dir, int rounds, double& all, double& chunked)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        die("cannot make a pipe");
    const pid_t child = fork();
    if (child < 0)
        die("cannot start the floor's process");
    if (child == 0) {
        close(pipeEnds[0]);
        const sqlitefloor::Rows rows = rowsOf(cards);
        double best[2] = {1e9, 1e9};
        for (int round = 0; round < rounds; ++round) {
            best[0] = std::min(best[0], sqlitefloor::sqliteSeconds(dir, rows, false));
            best[1] = std::min(best[1], sqlitefloor::sqliteSeconds(dir, rows, false, importChunkRows));
        }
        const bool written = write(pipeEnds[1], best, sizeof best) == static_cast<ssize_t>(sizeof best);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    double best[2] = {-1, -1};
    const bool read = ::read(pipeEnds[0], best, sizeof best) == static_cast<ssize_t>(sizeof best);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("the floor's process failed on " + cards);
    all = best[0];
    chunked = best[1];
}

Run toolImport(const fs::path& dir, const std::string& file)
{
    const std::string cards = freshTables(dir);
    return runProcess(quoted(TABLES_TOOL) + " import " + quoted(cards) + " " + quoted(file));
}

Run toolExport(const std::string& cards, const char* format, const std::string& file)
{
    fs::remove(file);   // as for abook: replacing an old file costs its blocks' freeing
    return runProcess(quoted(TABLES_TOOL) + " export " + quoted(cards) + " --format " + format + " --output " +
                      quoted(file));
}

// Sample tables in dir, filled by the tool. Nothing large is done in this process: a
// process it starts begins with its memory, and the peak of this one would show as the
// peak of every later one.
std::string toolFilled(const fs::path& dir, long count)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cards = (dir / "CARDS.DB").string();
    if (runProcess(quoted(TABLES_TOOL) + " create " + quoted(cards)).seconds < 0 ||
        runProcess(quoted(TABLES_TOOL) + " fill " + quoted(cards) + " " + std::to_string(count) + " --seed 1").seconds < 0)
        die("the table tool could not fill " + cards);
    return cards;
}

bool haveAbook()
{
    return std::system("command -v abook >/dev/null 2>&1") == 0;
}

Run abook(const char* from, const std::string& in, const char* to, const std::string& out)
{
    fs::remove(out);   // abook will not write over a file
    return runProcess(std::string("abook --convert --informat ") + from + " --infile " + quoted(in) +
                      " --outformat " + to + " --outfile " + quoted(out));
}

Figures run(long count, const fs::path& root, bool withAbook)
{
    Figures f;
    f.count = count;
    const fs::path dir = root / std::to_string(count);
    const std::string source = toolFilled(dir / "source", count);
    const std::string vcf = (dir / "cards.vcf").string();
    const std::string csv = (dir / "cards.csv").string();
    const std::string native = (dir / "abook.native").string();
    const std::string scratch = (dir / "abook.out").string();
    if (toolExport(source, "vcard4", vcf).seconds < 0 || toolExport(source, "csv", csv).seconds < 0)
        die("the table tool could not export " + source);
    f.vcfMB = static_cast<double>(fs::file_size(vcf)) / 1e6;
    f.csvMB = static_cast<double>(fs::file_size(csv)) / 1e6;
    if (withAbook && abook("vcard", vcf, "abook", native).seconds < 0)
        die("abook could not convert " + vcf);

    // The best of a few rounds: this machine's other work shows up as noise.
    const int rounds = count > 300000 ? 1 : 3;
    for (int round = 0; round < rounds; ++round) {
        keepBest(f.exportVcf, toolExport(source, "vcard4", (dir / "out.vcf").string()));
        keepBest(f.exportCsv, toolExport(source, "csv", (dir / "out.csv").string()));
        keepBest(f.importVcf, toolImport(dir / "from-vcf", vcf));
        keepBest(f.importCsv, toolImport(dir / "from-csv", csv));
        if (withAbook) {
            keepBest(f.abookFromVcf, abook("vcard", vcf, "abook", scratch));
            keepBest(f.abookFromCsv, abook("csv", csv, "abook", scratch));
            keepBest(f.abookToVcf, abook("abook", native, "vcard", scratch));
            keepBest(f.abookToCsv, abook("abook", native, "csv", scratch));
        }
    }
    for (const Run* r : {&f.importVcf, &f.importCsv, &f.exportVcf, &f.exportCsv})
        if (r->seconds < 0)
            die("the table tool failed on the files of " + dir.string());
    const std::tuple<const char*, double*, double*> floors[] = {{"from-vcf", &f.floorVcf, &f.chunkedVcf},
                                                                {"from-csv", &f.floorCsv, &f.chunkedCsv}};
    for (const auto& [from, floor, chunked] : floors)
        floorSeconds((dir / from / "CARDS.DB").string(), (dir / "floor").string(), rounds, *floor, *chunked);
    fs::remove_all(dir);
    return f;
}

void print(const Figures& f, bool withAbook)
{
    std::printf("\n%ld cards (vCard file %.1f MB, CSV %.1f MB)\n", f.count, f.vcfMB, f.csvMB);
    std::printf("  %-12s %9s %9s   %-22s %9s %9s %7s   %12s %7s\n", "", "seconds", "peak MiB", "abook --convert",
                "seconds", "peak MiB", "ratio", "SQLite floor", "ratio");
    const auto line = [&](const char* what, const Run& ours, const char* theirs, const Run& abook, double floor) {
        std::printf("  %-12s %9.3f %9.1f", what, ours.seconds, ours.peakMiB);
        if (!withAbook || abook.seconds <= 0)
            std::printf("   %-22s %9s %9s %7s", "(not run)", "", "", "");
        else
            std::printf("   %-22s %9.3f %9.1f %6.2fx", theirs, abook.seconds, abook.peakMiB,
                        ours.seconds / abook.seconds);
        if (floor > 0)
            std::printf("   %12.3f %6.2fx", floor, ours.seconds / floor);
        std::printf("\n");
    };
    line("import vCard", f.importVcf, "vcard to abook", f.abookFromVcf, f.floorVcf);
    line("import CSV", f.importCsv, "csv to abook", f.abookFromCsv, f.floorCsv);
    line("export vCard", f.exportVcf, "abook to vcard", f.abookToVcf, 0);
    line("export CSV", f.exportCsv, "abook to csv", f.abookToCsv, 0);
    std::printf("  (target: each ratio to abook below 1)\n");
    if (withAbook && f.abookFromVcf.seconds > 0 && f.abookFromCsv.seconds > 0)
        std::printf("  SQLite floor beside abook: %.2fx (vCard), %.2fx (CSV)\n", f.floorVcf / f.abookFromVcf.seconds,
                    f.floorCsv / f.abookFromCsv.seconds);
    std::printf("  SQLite floor: the rows each import wrote, all cards then all entries in key order;\n"
                "  in the import's chunks (%zu rows of either table) the same rows take %.3f s (vCard),\n"
                "  %.3f s (CSV): import ratios %.2fx, %.2fx\n",
                importChunkRows, f.chunkedVcf, f.chunkedCsv, f.importVcf.seconds / f.chunkedVcf,
                f.importCsv.seconds / f.chunkedCsv);
}

// The largest size beside the smallest: time and peak memory as ratios.
void printGrowth(const Figures& small, const Figures& large)
{
    std::printf("\n%ld cards beside %ld (%.0fx the cards)\n", large.count, small.count,
                static_cast<double>(large.count) / static_cast<double>(small.count));
    std::printf("  %-12s %9s %9s %7s   %9s %9s %7s\n", "", "seconds", "", "ratio", "peak MiB", "", "ratio");
    const auto line = [](const char* what, const Run& s, const Run& l) {
        std::printf("  %-12s %9.3f %9.3f %6.2fx   %9.1f %9.1f %6.2fx\n", what, s.seconds, l.seconds,
                    l.seconds / s.seconds, s.peakMiB, l.peakMiB, l.peakMiB / s.peakMiB);
    };
    line("import vCard", small.importVcf, large.importVcf);
    line("import CSV", small.importCsv, large.importCsv);
    line("export vCard", small.exportVcf, large.exportVcf);
    line("export CSV", small.exportCsv, large.exportCsv);
    std::printf("  (target: peak memory within 1.5x)\n");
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
    // Each size's figures as soon as they are there: the whole run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtol(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {100000, 1000000};
    char pattern[] = "/tmp/ringlore-exchange-bench-XXXXXX";
    if (!mkdtemp(pattern))
        die("cannot make a temporary directory");
    const fs::path root = pattern;
    const bool withAbook = haveAbook();
    if (!withAbook)
        std::printf("abook is not installed: its columns are not run (scripts/install-deps.sh installs it)\n");
    std::vector<Figures> all;
    for (const long n : sizes) {
        all.push_back(run(n, root, withAbook));
        print(all.back(), withAbook);
    }
    if (all.size() > 1)
        printGrowth(all.front(), all.back());
    runManyLines(root);
    fs::remove_all(root);
    return 0;
}

// The main window's commands as a user meets them: from the click on Edit, Tel. Book or
// Delete to the dialog on screen and to the window (its card and total) updated, on
// sample tables of 1,000 cards and of more, driven through the real widgets on the
// offscreen platform with the scripted platform answering. Each size runs in a process
// of its own, so that its peak resident size is its own; the figures of a large table
// are printed beside those of 1,000 cards as a ratio.
//   user_actions [--runs N] [--tables DIR] [cards...]    default: 15 runs, 100000 1000000
#include "bench/sampletables.h"
#include "bench/sizeargs.h"
#include "mainwin/cardswindow.h"
#include "store/cards/tablepath.h"
#include "store/engine/brecord.h"
#include "winkit/scriptedplatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// VmHWM and VmRSS of this process, in MB.
std::pair<double, double> residentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    double hwm = 0, rss = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            hwm = std::atof(line.c_str() + 6) / 1024;
        else if (line.rfind("VmRSS:", 0) == 0)
            rss = std::atof(line.c_str() + 6) / 1024;
    }
    return {hwm, rss};
}

struct Figures {
    double editShown = 0, editDone = 0, telBookShown = 0, telBookDone = 0, deleteDone = 0;
    double hwmMb = 0, rssMb = 0;
    std::string total;   // Total Cards after the deletes
};

void click(TCardsWindow& w, int id) { QTest::mouseClick(w.controlAs<QAbstractButton>(id), Qt::LeftButton); }

// Puts the window on card cardNo, as a pick from the hits list does.
void showCard(TCardsWindow& w, std::int32_t cardNo)
{
    BRecord key(&w.letterCursor);
    if (key.putField(1, cardNo) != stOk || w.letterCursor.searchIndex(&key, searchFirst, 1) != stOk) {
        std::fprintf(stderr, "card %d not found\n", cardNo);
        std::exit(1);
    }
    w.letterMode = 1;
    w.ShowCard(w.letterCursor);
}

Figures measure(const std::string& cardsPath, long cards, int runs)
{
    wk::ScriptedPlatform platform;
    TCardsWindow window(CardFile{cardsPath});
    window.showModeless();
    QApplication::processEvents();
    if (!platform.boxes.empty()) {
        std::fprintf(stderr, "the window said: %s\n", platform.boxes.front().text.c_str());
        std::exit(1);
    }
    std::vector<double> editShown, editDone, telShown, telDone, deleteDone;
    Clock::time_point t0, shown;
    for (int r = 0; r < runs; ++r) {
        showCard(window, static_cast<std::int32_t>(cards / 2 + r * 7));
        QApplication::processEvents();
        platform.scriptNextModal([&](wk::Dialog&) { shown = Clock::now(); });   // then Cancel
        t0 = Clock::now();
        click(window, TCardsWindow::idEdit);
        QApplication::processEvents();
        editDone.push_back(msSince(t0));
        editShown.push_back(std::chrono::duration<double, std::milli>(shown - t0).count());

        platform.scriptNextModal([&](wk::Dialog&) { shown = Clock::now(); });
        t0 = Clock::now();
        click(window, TCardsWindow::idTelBook);
        QApplication::processEvents();
        telDone.push_back(msSince(t0));
        telShown.push_back(std::chrono::duration<double, std::milli>(shown - t0).count());
    }
    for (int r = 0; r < runs; ++r) {
        showCard(window, static_cast<std::int32_t>(cards / 3 + r * 7));
        QApplication::processEvents();
        platform.scriptNextModal(
            [](wk::Dialog& d) { QTest::mouseClick(d.controlAs<QAbstractButton>(wk::idOk), Qt::LeftButton); });
        t0 = Clock::now();
        click(window, TCardsWindow::idDelete);
        QApplication::processEvents();
        deleteDone.push_back(msSince(t0));
    }
    if (!platform.boxes.empty()) {
        std::fprintf(stderr, "the window said: %s\n", platform.boxes.front().text.c_str());
        std::exit(1);
    }
    Figures f;
    f.editShown = median(editShown);
    f.editDone = median(editDone);
    f.telBookShown = median(telShown);
    f.telBookDone = median(telDone);
    f.deleteDone = median(deleteDone);
    f.total = window.controlText(TCardsWindow::idTotalCards);
    std::tie(f.hwmMb, f.rssMb) = residentMb();
    window.CmExit();
    return f;
}

// Runs one size in a child process (fork before any Qt object exists) and hands its
// figures back through a pipe.
Figures measureApart(const std::string& tables, long cards, int runs)
{
    const std::string source = sampleCardsTable(tables, cards);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        // The deletes change the file: they go to a copy.
        const std::string scratch = scratchFolder("ringlore-actions");
        const std::string copy = scratch + "/CARDS.DB";
        fs::copy_file(source, copy);
        fs::copy_file(telTablePath(source), telTablePath(copy));
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
        int argc = 1;
        char name[] = "user_actions";
        char* argv[] = {name, nullptr};
        Figures f;
        {
            QApplication app(argc, argv);
            f = measure(copy, cards, runs);
        }
        fs::remove_all(scratch);
        char text[512];
        const int n = std::snprintf(text, sizeof text, "%f %f %f %f %f %f %f %s", f.editShown, f.editDone,
                                    f.telBookShown, f.telBookDone, f.deleteDone, f.hwmMb, f.rssMb, f.total.c_str());
        if (write(pipeEnds[1], text, static_cast<std::size_t>(n)) != n)
            _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    char text[512] = {};
    std::size_t got = 0;
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], text + got, sizeof text - 1 - got)) > 0)
        got += static_cast<std::size_t>(n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Figures f;
    char total[64] = {};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text, "%lf %lf %lf %lf %lf %lf %lf %63s", &f.editShown, &f.editDone, &f.telBookShown,
                    &f.telBookDone, &f.deleteDone, &f.hwmMb, &f.rssMb, total) != 8) {
        std::fprintf(stderr, "the run on %ld cards failed\n", cards);
        std::exit(1);
    }
    f.total = total;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    SizeArgs args = parseSizeArgs(argc, argv, 15);
    const int runs = args.runs;
    std::string& tables = args.tables;
    std::string scratch;
    if (tables.empty())
        tables = scratch = scratchFolder("ringlore-actions-tables");

    const Figures base = measureApart(tables, 1000, runs);
    std::printf("the window's commands, click to screen, median of %d runs (against 1000 cards)\n", runs);
    const auto row = [](const char* what, double ms, double baseMs) {
        std::printf("  %-38s %8.2f ms  1000 cards %8.2f ms  ratio %5.2f\n", what, ms, baseMs,
                    baseMs > 0 ? ms / baseMs : 0.0);
    };
    for (long n : args.sizes) {
        const Figures f = measureApart(tables, n, runs);
        std::printf(" %ld cards (Total Cards after the deletes: %s)\n", n, f.total.c_str());
        row("Edit: the card dialog on screen", f.editShown, base.editShown);
        row("Edit: cancelled, the window updated", f.editDone, base.editDone);
        row("Tel. Book: the directory on screen", f.telBookShown, base.telBookShown);
        row("Tel. Book: closed, the window back", f.telBookDone, base.telBookDone);
        row("Delete: confirmed, card and total shown", f.deleteDone, base.deleteDone);
        std::printf("  %-38s VmHWM %6.1f MB  VmRSS %6.1f MB  (1000 cards: %.1f / %.1f MB)\n", "resident size", f.hwmMb,
                    f.rssMb, base.hwmMb, base.rssMb);
    }
    if (!scratch.empty())
        fs::remove_all(scratch);
    return 0;
}

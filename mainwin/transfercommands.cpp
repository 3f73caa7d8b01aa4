// Import..., Export... and dropped card files: the table tool's import and export, run
// from the File menu with a progress bar and Cancel.
#include "mainwin/cardswindow.h"

#include "mainwin/columnstep.h"
#include "mainwin/importreport.h"
#include "transfer/export.h"
#include "transfer/import.h"
#include "transfer/report.h"
#include "winkit/platform.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <sstream>

namespace {

const char* const cardFileFilter =
    "Card files (*.vcf *.vcard *.csv);;vCard files (*.vcf *.vcard);;CSV files (*.csv);;All files (*)";

// The files of a drop that the import reads: local .vcf, .vcard and .csv files.
std::vector<std::string> droppedCardFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QString lower = path.toLower();
        if (lower.endsWith(QLatin1String(".vcf")) || lower.endsWith(QLatin1String(".vcard"))
            || lower.endsWith(QLatin1String(".csv")))
            files.push_back(path.toStdString());
    }
    return files;
}

std::string counted(long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

enum : int { idVCard4 = 101, idVCard3 = 102, idVCard21 = 103, idCsv = 104 };

struct FormatChoice {
    int control;
    ExportFormat format;
    const char* filter;
    const char* suffix;
};

constexpr FormatChoice formats[] = {
    {idVCard4, ExportFormat::vcard4, "vCard files (*.vcf);;All files (*)", ".vcf"},
    {idVCard3, ExportFormat::vcard3, "vCard files (*.vcf);;All files (*)", ".vcf"},
    {idVCard21, ExportFormat::vcard21, "vCard files (*.vcf);;All files (*)", ".vcf"},
    {idCsv, ExportFormat::csv, "CSV files (*.csv);;All files (*)", ".csv"},
};

}  // namespace

void TCardsWindow::CmImport()
{
    if (!hasCardFile("Import Cards"))
        return;
    const std::vector<std::string> files = wk::openFileNames(this, "Import Cards", "", cardFileFilter);
    if (!files.empty())
        importCardFiles(files);
}

void TCardsWindow::importCardFiles(const std::vector<std::string>& files)
{
    if (!hasCardFile("Import Cards"))
        return;
    // A CSV file whose columns the reader does not know is mapped by the user first.
    std::vector<exchange::ReadOptions> options;
    if (!chooseCsvColumns(this, files, options))
        return;
    std::ostringstream report;
    ImportSummary summary;
    std::string error;
    // The import writes through a session of its own, in one transaction; the window's
    // cursors stay still until it is over and then see the new cards at once.
    stopRefreshTimer();
    Retcode rc = stOk;
    {
        const auto progress = wk::beginProgress(this, "Import Cards", "Importing the cards...");
        rc = importFilesWhole(cardFile.cardsPath(), files, options, report, summary, error,
                              [&](std::int64_t done, std::int64_t total) { return progress->step(done, total); });
    }
    startRefreshTimer();
    if (summary.cancelled) {
        wk::messageBox(this, "The import was cancelled; no card was imported.", "Import Cards", wk::Buttons::ok,
                       wk::Icon::exclamation);
        return;
    }
    if (rc != stOk) {
        showImportReport(this, "Nothing was imported: " + error, report.str());
        return;
    }
    showImportReport(this, importSummaryLine(summary, false, {}), report.str());
    if (summary.imported > 0)
        showImportedCards();
}

// What the refresh tick does on another user's change, at once; a window that showed
// no card (its table was empty) now shows the first one.
void TCardsWindow::showImportedCards()
{
    if (!refreshEnabled)
        return;   // the set-up failed: no cursor stands on the table
    const bool showedNone = controlText(idTotalCards) == "0";
    const Retcode letter = letterCursor.refresh();
    const Retcode anchor = letterAnchor.refresh();
    const Retcode find = findCursor.refresh();
    const Retcode scan = scanCursor.refresh();
    if (!CheckError(letter) || !CheckError(anchor) || !CheckError(find) || !CheckError(scan))
        return;
    if (showedNone) {
        if (ShowTotal() > 0) {
            letterMode = 1;
            showFirstCard();
        }
        return;
    }
    ShowCard(shownCursor());
    ShowTotal();
}

void TCardsWindow::CmExport()
{
    if (!hasCardFile("Export Cards"))
        return;
    wk::Dialog choice(this, "EXPORT_DLG");
    choice.setChecked(idVCard4, true);
    if (choice.execute() != wk::idOk)
        return;
    const FormatChoice* chosen = &formats[0];
    for (const FormatChoice& f : formats)
        if (choice.isChecked(f.control))
            chosen = &f;
    std::string path = wk::saveFileName(this, "Export Cards", "", chosen->filter);
    if (path.empty())
        return;
    // A name given without a suffix gets the format's, and a file of that name is not
    // replaced unasked.
    const std::size_t slash = path.rfind('/');
    if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) {
        path += chosen->suffix;
        if (QFile::exists(QString::fromStdString(path))
            && wk::messageBox(this, path + " already exists.\nDo you want to replace it?", "Export Cards",
                              wk::Buttons::yesNo, wk::Icon::question)
                   != wk::idYes)
            return;
    }

    ExportSummary summary;
    std::string error;
    stopRefreshTimer();
    Retcode rc = stOk;
    {
        const auto progress = wk::beginProgress(this, "Export Cards", "Exporting the cards...");
        rc = exportTables(cardFile.cardsPath(), chosen->format, path, summary, error,
                          [&](std::int64_t done, std::int64_t total) { return progress->step(done, total); });
    }
    startRefreshTimer();
    if (summary.cancelled)
        return;
    if (rc != stOk) {
        wk::messageBox(this, "Nothing was exported.\n" + error, "Export Cards", wk::Buttons::ok, wk::Icon::stop);
        return;
    }
    std::string text = "Exported " + counted(summary.cards, "card", "cards") + " with "
                       + counted(summary.entries, "entry", "entries") + " to " + path + ".";
    // Rows another program stored against the tables' rules: the user learns which.
    if (!summary.notes.empty()) {
        text += "\n\n" + counted(summary.mended, "row was", "rows were") + " mended and "
                + counted(summary.leftOut, "row", "rows") + " left out:";
        constexpr std::size_t shown = 10;
        for (std::size_t i = 0; i < summary.notes.size() && i < shown; ++i)
            text += "\n" + summary.notes[i];
        if (summary.notes.size() > shown)
            text += "\nand " + std::to_string(summary.notes.size() - shown) + " more";
    }
    wk::messageBox(this, text, "Export Cards", wk::Buttons::ok,
                   summary.notes.empty() ? wk::Icon::none : wk::Icon::exclamation);
}

void TCardsWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedCardFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

// The import runs once the drop is over, so that the program the files came from is not
// kept waiting for it.
void TCardsWindow::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = droppedCardFiles(event->mimeData());
    if (files.empty())
        return;
    event->acceptProposedAction();
    QMetaObject::invokeMethod(this, [this, files] { importCardFiles(files); }, Qt::QueuedConnection);
}

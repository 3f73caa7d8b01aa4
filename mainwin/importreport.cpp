/*
 * Shows an import's summary and report in a dialog, whose save command writes both to a text file
 * the user picks.
 */
#include "mainwin/importreport.h"

#include "transfer/outputfile.h"
#include "winkit/dialog.h"
#include "winkit/platform.h"

namespace {

enum : int { idSummary = 101, idReport = 102, idSave = 103 };

void saveReport(wk::Dialog& dialog, const std::string& text)
{
    const std::string path =
        wk::saveFileName(&dialog, "Save Import Report", "", "Text files (*.txt);;All files (*)");
    if (path.empty())
        return;
    // Written whole under a temporary name, so a failure leaves any earlier file as it was.
    OutputFile file;
    std::string out = text;
    std::string error;
    // The chain ends at the first step that fails, so the box gives that step's error.
    if (!file.open(path, error) || !file.write(out, error) || !file.finish(error))
        wk::messageBox(&dialog, "The report could not be saved.\n" + error, "Import Report", wk::Buttons::ok,
                       wk::Icon::stop);
}

}  // namespace

void showImportReport(QWidget* owner, const std::string& summary, const std::string& report)
{
    wk::Dialog dialog(owner, "IMPORTREPORT_DLG");
    dialog.setControlText(idSummary, summary);
    dialog.setControlText(idReport, report.empty() ? "Every card came in as it was." : report);
    // An empty report is saved as it is, without the sentence the dialog shows in its place.
    const std::string saved = summary + "\n\n" + report;
    // Capturing by reference holds because execute() returns before dialog and saved go out of
    // scope.
    dialog.onCommand(idSave, [&] { saveReport(dialog, saved); });
    dialog.execute();
}

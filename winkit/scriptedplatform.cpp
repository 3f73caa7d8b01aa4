/*
 * Stands in for the desktop by recording each request and answering from queues filled beforehand.
 * Every kind of request has its own queue, used first in, first out, and an empty queue gives a
 * fixed default. Modal runs and progress runs add their record at the start and fill it in later
 * through its index, so nested runs keep their own entries. Constructing the object makes it the
 * current platform, and destroying it brings the desktop one back.
 */
#include "winkit/scriptedplatform.h"

#include "winkit/dialog.h"

#include <QPrinter>
#include <QWidget>

namespace wk {

ScriptedPlatform::ScriptedPlatform() { setPlatform(this); }

// Goes back to the desktop platform, not to one installed earlier, so instances do not stack.
ScriptedPlatform::~ScriptedPlatform() { setPlatform(nullptr); }

void ScriptedPlatform::answerNextBox(int answer) { answers_.push_back(answer); }

void ScriptedPlatform::scriptNextModal(ModalScript script) { scripts_.push_back(std::move(script)); }

// A cancel is stored as an empty list, not as a list holding one empty path, so openFileNames also
// reports that nothing was chosen.
void ScriptedPlatform::answerNextFileDialog(const std::string& path)
{
    fileAnswers_.push_back(path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path});
}

void ScriptedPlatform::answerNextFileDialog(std::vector<std::string> paths) { fileAnswers_.push_back(std::move(paths)); }

// An n of 0 uses up one run without cancelling it, which lets a later run be the one that stops.
void ScriptedPlatform::cancelNextProgressAt(long n, std::function<void()> before)
{
    progressCancels_.push_back({n, std::move(before)});
}

void ScriptedPlatform::answerNextPrint(const std::string& pdfPath) { printAnswers_.push_back(pdfPath); }

// Call this between runs: runModal and a living progress object hold indexes into these lists.
void ScriptedPlatform::clearRecords()
{
    boxes.clear();
    beeps = 0;
    helpCalls.clear();
    modalRuns.clear();
    modalResults.clear();
    fileDialogs.clear();
    progressRuns.clear();
    printCalls.clear();
    waitNotes.clear();
}

int ScriptedPlatform::messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                                 Buttons buttons, Icon icon)
{
    std::string ownerResource;
    // The owner may be a control inside a dialog, so the nearest Dialog at or above it is the one
    // recorded.
    for (QWidget* w = owner; w; w = w->parentWidget()) {
        if (auto* d = qobject_cast<Dialog*>(w)) {
            ownerResource = d->resourceName();
            break;
        }
    }
    boxes.push_back(Box{text, caption, buttons, icon, ownerResource});
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    // The queued answer is returned as it stands, without a check against the buttons; this
    // default applies only when none is queued.
    return buttons == Buttons::yesNo ? idYes : idOk;
}

void ScriptedPlatform::help(QWidget*, HelpCommand command, int context)
{
    helpCalls.push_back(HelpCall{command, context});
}

int ScriptedPlatform::runModal(Dialog& dialog)
{
    modalRuns.push_back(dialog.resourceName());
    // The slot is reserved before the script runs, so results line up with modalRuns. If A's
    // script opens B, A holds 0 and B holds 1, although B finishes first. An index stays good when
    // the nested run makes the vector grow.
    const std::size_t slot = modalResults.size();
    modalResults.push_back(0);
    if (!scripts_.empty()) {
        // Taken off the queue first, so runs inside the script take the next ones.
        ModalScript script = std::move(scripts_.front());
        scripts_.pop_front();
        dialog.show();
        if (script)
            script(dialog);
    }
    // Covers both a run without a script and a script that left the dialog open, so endResult has
    // a value to give.
    if (!dialog.hasEnded())
        dialog.closeWith(idCancel);
    dialog.hide();
    modalResults[slot] = dialog.endResult();
    return dialog.endResult();
}

}  // namespace wk

namespace wk {

namespace {

// Writes what it is told into the platform's record, which outlives it.
class ScriptedProgress : public Progress {
public:
    // The run's record must already be the last in runs, as its index is taken from the size here.
    // An index is kept because later runs may reallocate the vector.
    ScriptedProgress(std::vector<ScriptedPlatform::ProgressRun>& runs, long cancelAt, std::function<void()> before)
        : runs_(runs), slot_(runs.size() - 1), cancelAt_(cancelAt), before_(std::move(before))
    {
    }

    bool step(std::int64_t done, std::int64_t total) override
    {
        ScriptedPlatform::ProgressRun& run = runs_[slot_];
        ++run.steps;
        run.done = done;
        run.total = total;
        // With cancelAt_ 3, steps 1 and 2 return true; step 3 calls before_ and returns false, and
        // so does every later step, without calling before_ again.
        if (cancelAt_ > 0 && run.steps >= cancelAt_ && !run.cancelled) {
            if (before_)
                before_();
            // Set after before_, which therefore still sees the run as not cancelled.
            run.cancelled = true;
        }
        return !run.cancelled;
    }

private:
    std::vector<ScriptedPlatform::ProgressRun>& runs_;
    std::size_t slot_;
    long cancelAt_;
    std::function<void()> before_;
};

}  // namespace

std::string ScriptedPlatform::openFileName(QWidget*, const std::string& caption, const std::string& directory,
                                           const std::string& filter)
{
    const std::vector<std::string> paths = fileDialog(false, caption, directory, filter);
    // When the queued answer holds several paths, only the first is used.
    return paths.empty() ? std::string() : paths.front();
}

std::string ScriptedPlatform::saveFileName(QWidget*, const std::string& caption, const std::string& directory,
                                           const std::string& filter)
{
    const std::vector<std::string> paths = fileDialog(true, caption, directory, filter);
    return paths.empty() ? std::string() : paths.front();
}

std::vector<std::string> ScriptedPlatform::openFileNames(QWidget*, const std::string& caption,
                                                         const std::string& directory, const std::string& filter)
{
    return fileDialog(false, caption, directory, filter);
}

std::vector<std::string> ScriptedPlatform::fileDialog(bool save, const std::string& caption,
                                                      const std::string& directory, const std::string& filter)
{
    // Recorded before the answer is looked up, so cancelled dialogs are listed too.
    fileDialogs.push_back(FileDialogCall{save, caption, directory, filter});
    if (fileAnswers_.empty())
        return {};
    std::vector<std::string> paths = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    return paths;
}

std::unique_ptr<Progress> ScriptedPlatform::beginProgress(QWidget*, const std::string& caption,
                                                          const std::string& text)
{
    // Left as it is when nothing is queued: at is 0, which step() takes as no cancelling.
    ProgressCancel cancel;
    if (!progressCancels_.empty()) {
        cancel = std::move(progressCancels_.front());
        progressCancels_.pop_front();
    }
    // Must come before the ScriptedProgress is made, which takes the last record as its own.
    progressRuns.push_back(ProgressRun{caption, text});
    return std::make_unique<ScriptedProgress>(progressRuns, cancel.at, std::move(cancel.before));
}

bool ScriptedPlatform::print(QWidget*, const std::string& caption, const PrintJob& job)
{
    printCalls.push_back(caption);
    if (printAnswers_.empty())
        return false;
    const std::string path = std::move(printAnswers_.front());
    printAnswers_.pop_front();
    // A cancel returns before a printer exists, so the job is not run.
    if (path.empty())
        return false;
    // The job paints on a real QPrinter writing a PDF, so its drawing code runs in full and leaves
    // a file to inspect.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    return job(printer);
}

}  // namespace wk

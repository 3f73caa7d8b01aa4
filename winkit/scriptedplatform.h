// The test double of the platform: records every message box, beep, help call, modal
// run and wait note, and answers them from a script, so that tests drive real widgets
// with no person and no display.
#pragma once

#include "platform.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace wk {

class ScriptedPlatform : public Platform {
public:
    struct Box {
        std::string text, caption;
        Buttons buttons;
        Icon icon;
        std::string ownerResource;   // resource name of the owning dialog, "" if none
    };
    struct HelpCall {
        HelpCommand command;
        int context;
    };
    using ModalScript = std::function<void(Dialog&)>;
    struct FileDialogCall {
        bool save;   // a save dialog, else an open one
        std::string caption, directory, filter;
    };
    struct ProgressRun {
        std::string caption, text;
        long steps = 0;                 // steps reported
        std::int64_t done = 0, total = 0;   // the last one
        bool cancelled = false;         // the script stopped it
    };

    // Installs itself for its lifetime.
    ScriptedPlatform();
    ~ScriptedPlatform() override;

    // The next message box answers this (queued); without one, a box answers its
    // first button (OK or Yes).
    void answerNextBox(int answer);
    // The next modal run (queued, in order) shows the dialog without a modal loop and
    // runs the script on it; the script drives its controls. If the dialog has not
    // ended when the script returns, it is cancelled (result 2). A modal run with no
    // script is cancelled at once. Runs inside a script take the following scripts.
    void scriptNextModal(ModalScript script);
    // The next file dialog (queued) answers this path; "" is a cancel. Without one, a
    // file dialog is cancelled. A dialog for several files takes the paths of one answer.
    void answerNextFileDialog(const std::string& path);
    void answerNextFileDialog(std::vector<std::string> paths);
    // The next progress run (queued) is cancelled at its step number n (from 1), as if
    // the user pressed Cancel, after before has run (a look at the work half done);
    // without one, a run goes to its end.
    void cancelNextProgressAt(long n, std::function<void()> before = {});
    // The next print dialog (queued) prints to a PDF file at this path; "" is a cancel.
    // Without one, the print dialog is cancelled.
    void answerNextPrint(const std::string& pdfPath);
    // Key state seen by responses.
    bool ctrl = false;
    bool shift = false;

    std::vector<Box> boxes;
    int beeps = 0;
    std::vector<HelpCall> helpCalls;
    std::vector<std::string> modalRuns;   // resource names, in order of running
    std::vector<int> modalResults;
    std::vector<FileDialogCall> fileDialogs;
    std::vector<ProgressRun> progressRuns;
    std::vector<std::string> printCalls;   // captions of the print dialogs, in order
    // Every note put up or taken away (text ""), with the number of boxes shown before it.
    struct Note {
        std::string text;
        std::size_t boxesBefore;
    };
    std::vector<Note> waitNotes;

    // Forgets what was recorded (not the queued answers and scripts).
    void clearRecords();

    int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   Buttons buttons, Icon icon) override;
    void beep() override { ++beeps; }
    bool keyDown(Key key) override { return key == Key::control ? ctrl : shift; }
    void help(QWidget* owner, HelpCommand command, int context) override;
    int runModal(Dialog& dialog) override;
    std::string openFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                             const std::string& filter) override;
    std::string saveFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                             const std::string& filter) override;
    std::unique_ptr<Progress> beginProgress(QWidget* owner, const std::string& caption,
                                            const std::string& text) override;
    bool print(QWidget* owner, const std::string& caption, const PrintJob& job) override;
    std::vector<std::string> openFileNames(QWidget* owner, const std::string& caption, const std::string& directory,
                                           const std::string& filter) override;
    void waitNote(QWidget*, const std::string& text) override { waitNotes.push_back({text, boxes.size()}); }

private:
    std::vector<std::string> fileDialog(bool save, const std::string& caption, const std::string& directory,
                                        const std::string& filter);

    std::deque<std::vector<std::string>> fileAnswers_;
    struct ProgressCancel {
        long at = 0;
        std::function<void()> before;
    };
    std::deque<ProgressCancel> progressCancels_;
    std::deque<std::string> printAnswers_;
    std::deque<int> answers_;
    std::deque<ModalScript> scripts_;
};

}  // namespace wk

// The services the program asks of the desktop: message boxes, the beep, key state,
// help and modal runs. Everything goes through one replaceable Platform, so that tests
// can record and answer what a person would see (see scriptedplatform.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace wk {

class Dialog;

enum class Icon { none, stop, exclamation, question };
enum class Buttons { ok, yesNo };
// Answers of a message box and results of a modal run.
enum Answer : int { idOk = 1, idCancel = 2, idYes = 6, idNo = 7 };
enum class Key { control, shift };
enum class HelpCommand { index, context };

inline constexpr const char* helpFileName = "RINGLORE.HLP";

// A piece of work the user watches and may stop, shown once it lasts longer than a moment.
class Progress {
public:
    virtual ~Progress() = default;
    // done of total steps so far; false once the user has asked to stop.
    virtual bool step(std::int64_t done, std::int64_t total) = 0;
};

// Paints the document on the printer the user chose; false when it could not or was stopped.
using PrintJob = std::function<bool(QPrinter& printer)>;

class Platform {
public:
    virtual ~Platform() = default;
    // Shows a message box owned by owner; text may hold "\n" line breaks. Returns an Answer.
    virtual int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                           Buttons buttons, Icon icon) = 0;
    virtual void beep() = 0;
    // Whether the key is held down at this moment.
    virtual bool keyDown(Key key) = 0;
    // Progress of a long piece of work, with a Cancel button; it goes when released.
    virtual std::unique_ptr<Progress> beginProgress(QWidget* owner, const std::string& caption,
                                                    const std::string& text) = 0;
    // The print dialog (a printer or a PDF file); unless the user cancels, runs job on the
    // chosen printer. Returns what job returned, false when cancelled.
    virtual bool print(QWidget* owner, const std::string& caption, const PrintJob& job) = 0;
    // Asks for one or more existing files to open; filter as "vCard (*.vcf);;All files (*)".
    // Returns the chosen paths (UTF-8), none when the user cancelled.
    virtual std::vector<std::string> openFileNames(QWidget* owner, const std::string& caption,
                                                   const std::string& directory, const std::string& filter) = 0;
    // Opens the help file at its index or at a context number.
    virtual void help(QWidget* owner, HelpCommand command, int context) = 0;
    // Runs the dialog modally (its setupWindow has run) and returns its result.
    virtual int runModal(Dialog& dialog) = 0;
    // Asks for a file to open (one that exists) or to save as (new or to be replaced;
    // the caller decides what replacing means). directory: where the dialog starts, ""
    // for the current one; filter: "Card files (*.DB *.db);;All files (*)". Returns the
    // chosen path (UTF-8), "" when the user cancelled.
    virtual std::string openFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                                     const std::string& filter) = 0;
    virtual std::string saveFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                                     const std::string& filter) = 0;
    // Puts up a note beside owner saying what the program is waiting for (text), or takes
    // it away (text empty). Called while the program waits, so it is drawn at once.
    virtual void waitNote(QWidget* owner, const std::string& text) = 0;
};

// The platform in use; the desktop one unless a test installed another.
Platform& platform();
// Installs p (not owned); nullptr brings back the desktop platform.
void setPlatform(Platform* p);

// Shorthands for the calls the program makes.
int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
               Buttons buttons = Buttons::ok, Icon icon = Icon::none);
void beep();
bool keyDown(Key key);
void help(QWidget* owner, HelpCommand command, int context = 0);
std::string openFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                         const std::string& filter);
std::string saveFileName(QWidget* owner, const std::string& caption, const std::string& directory,
                         const std::string& filter);
std::unique_ptr<Progress> beginProgress(QWidget* owner, const std::string& caption, const std::string& text);
bool print(QWidget* owner, const std::string& caption, const PrintJob& job);
std::vector<std::string> openFileNames(QWidget* owner, const std::string& caption, const std::string& directory,
                                       const std::string& filter);
void waitNote(QWidget* owner, const std::string& text);

}  // namespace wk

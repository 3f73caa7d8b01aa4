// The test double of the platform: records every message box, beep, help call and
// modal run, and answers them from a script, so that tests drive real widgets with no
// person and no display.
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
    // Key state seen by responses.
    bool ctrl = false;
    bool shift = false;

    std::vector<Box> boxes;
    int beeps = 0;
    std::vector<HelpCall> helpCalls;
    std::vector<std::string> modalRuns;   // resource names, in order of running
    std::vector<int> modalResults;

    // Forgets what was recorded (not the queued answers and scripts).
    void clearRecords();

    int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   Buttons buttons, Icon icon) override;
    void beep() override { ++beeps; }
    bool keyDown(Key key) override { return key == Key::control ? ctrl : shift; }
    void help(QWidget* owner, HelpCommand command, int context) override;
    int runModal(Dialog& dialog) override;

private:
    std::deque<int> answers_;
    std::deque<ModalScript> scripts_;
};

}  // namespace wk

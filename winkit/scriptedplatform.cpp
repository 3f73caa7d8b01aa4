#include "winkit/scriptedplatform.h"

#include "winkit/dialog.h"

#include <QWidget>

namespace wk {

ScriptedPlatform::ScriptedPlatform() { setPlatform(this); }

ScriptedPlatform::~ScriptedPlatform() { setPlatform(nullptr); }

void ScriptedPlatform::answerNextBox(int answer) { answers_.push_back(answer); }

void ScriptedPlatform::scriptNextModal(ModalScript script) { scripts_.push_back(std::move(script)); }

void ScriptedPlatform::clearRecords()
{
    boxes.clear();
    beeps = 0;
    helpCalls.clear();
    modalRuns.clear();
    modalResults.clear();
}

int ScriptedPlatform::messageBox(QWidget* owner, const std::string& text, const std::string& caption,
                                 Buttons buttons, Icon icon)
{
    std::string ownerResource;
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
    return buttons == Buttons::yesNo ? idYes : idOk;
}

void ScriptedPlatform::help(QWidget*, HelpCommand command, int context)
{
    helpCalls.push_back(HelpCall{command, context});
}

int ScriptedPlatform::runModal(Dialog& dialog)
{
    modalRuns.push_back(dialog.resourceName());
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
    if (!dialog.hasEnded())
        dialog.closeWith(idCancel);
    dialog.hide();
    modalResults[slot] = dialog.endResult();
    return dialog.endResult();
}

}  // namespace wk

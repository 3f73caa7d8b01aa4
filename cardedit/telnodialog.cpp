/*
 * Carries one telephone entry from the caller's object to the controls and back. setupWindow fills
 * the controls, and cmOk builds a changed copy, compares it with the other entries and assigns it
 * to the caller's entry only once it passes. A refusal shows a message and returns with the dialog
 * still open, the typed text kept.
 */
#include "cardedit/telnodialog.h"

#include "store/cards/telno.h"
#include "winkit/platform.h"

#include <QRadioButton>

TTelNoDialog::TTelNoDialog(QWidget* parent, const char* resourceName, TTelNo* entry,
                           const TelEntries* entries)
    : wk::Dialog(parent, resourceName),
      entry(entry),
      entries(entries),
      numberEdit(this, idNumber),
      descriptionEdit(this, idDescription),
      voiceRadio(controlAs<QRadioButton>(idVoice)),
      faxRadio(controlAs<QRadioButton>(idFax)),
      emailRadio(controlAs<QRadioButton>(idEmail)),
      otherRadio(controlAs<QRadioButton>(idOther))
{
    onCommand(idHelp, [this] { CmHelp(); });
}

void TTelNoDialog::setupWindow()
{
    wk::Dialog::setupWindow();
    int kindId = idVoice;
    // An empty number marks a fresh entry: its description and kind are not shown, and Voice is
    // checked.
    if (!entry->number.empty()) {
        numberEdit.setText(entry->number);
        descriptionEdit.setText(entry->description);
        switch (entry->kind) {
        case 'e': kindId = idEmail; break;
        case 'f': kindId = idFax; break;
        case 'o': kindId = idOther; break;
        default: break;   // 'v' and any letter that is no kind
        }
    }
    setChecked(kindId, true);
}

void TTelNoDialog::cmOk()
{
    const std::string number = numberEdit.getText();
    if (number.empty()) {
        refuse("You must enter a telephone number!", "error");
        return;
    }

    // Taken whole: the edits hold the fields' widths however the text came in.
    TTelNo copy(*entry);
    copy.number = number;
    copy.description = descriptionEdit.getText();
    copy.kind = isChecked(idVoice) ? 'v' : isChecked(idFax) ? 'f' : isChecked(idEmail) ? 'e' : 'o';
    // Set on every accepted OK, even when the texts and the kind are as before.
    copy.isChanged = 1;

    for (const auto& other : *entries) {
        // Skipped by address, so an edited entry never clashes with its own old value. An entry
        // being added or copied is not in the list yet, so nothing is skipped.
        if (other.get() == entry)
            continue;
        if (other->isEqual(copy)) {
            refuse("Duplicate telephone number found.\nYou must change number or its type.", "Error");
            return;
        }
    }

    *entry = copy;
    closeWith(wk::idOk);
}

void TTelNoDialog::CmHelp() { wk::help(this, wk::HelpCommand::context, helpContext); }

void TTelNoDialog::refuse(const char* text, const char* caption)
{
    wk::beep();
    wk::messageBox(this, text, caption, wk::Buttons::ok, wk::Icon::stop);
}

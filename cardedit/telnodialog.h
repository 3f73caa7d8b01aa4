// "Telephone Number": types or changes one telephone entry of a card, and refuses an
// empty number or a duplicate of another live entry's number and kind.
#pragma once

#include "cardedit/textcontrol.h"
#include "store/cards/cardsteps.h"
#include "winkit/dialog.h"

class QRadioButton;
class TTelNo;

class TTelNoDialog : public wk::Dialog {
public:
    enum : int {
        idNumber = 101, idDescription = 102, idVoice = 103, idFax = 104, idEmail = 105,
        idOther = 106, idHelp = 107,
    };
    static constexpr int helpContext = 1009;

    // entry: filled or changed on OK only; entries: the card's entries, read for the
    // duplicate check. Both belong to the caller.
    TTelNoDialog(QWidget* parent, const char* resourceName, TTelNo* entry, const TelEntries* entries);

    void setupWindow() override;
    void cmOk() override;
    void CmHelp();

    TTelNo* entry;
    const TelEntries* entries;
    TTextControl numberEdit, descriptionEdit;
    QRadioButton *voiceRadio, *faxRadio, *emailRadio, *otherRadio;

private:
    void refuse(const char* text, const char* caption);
};

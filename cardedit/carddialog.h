// "Add New Card" / "Edit Card": the card's ten text fields and its telephone directory,
// edited together and written to both tables only on OK; Cancel writes nothing.
#pragma once

#include "cardedit/textcontrol.h"
#include "errorcheck/storedialog.h"
#include "store/cards/cardsteps.h"

#include <cstdint>
#include <string>

class BCursor;
class BDatabase;
class TTelNo;
namespace wk { class ListBox; }

class TCardDialog : public TStoreDialog {
public:
    enum : int {
        idFirstName = 101, idSurname = 102, idTitle = 103, idCompany = 104, idAddress = 105,
        idCity = 106, idProvince = 107, idPostCode = 108, idCountry = 109, idNotes = 110,
        idDirectory = 111, idDefaultLine = 112, idAddEntry = 120, idEditEntry = 121,
        idCopyEntry = 122, idDeleteEntry = 123, idDefaultEntry = 124, idHelp = 125,
    };
    static constexpr int helpContext = 1001;

    // cardsCursor is lent: scanCursor to add (editMode 0), the shown card's cursor, read
    // and locked by the caller, to edit (editMode 1). telPath: the telephone table of the
    // card file cardsCursor stands on.
    TCardDialog(QWidget* parent, const char* resourceName, BEngine* engine, BDatabase* database,
                BCursor* cardsCursor, std::string telPath, int editMode);
    ~TCardDialog() override;

    void setupWindow() override;
    void cmOk() override { CmOk(); }

    bool LoadCard();
    void CmOk();
    void CmHelp();

    // The telephone directory (cardedit/telephonedirectory.cpp).
    bool LoadEntries();
    TTelNo* FindSelectedEntry();
    void CmDirectoryList();
    void CmAddEntry();
    void CmEditEntry();
    void CmCopyEntry();
    void CmDeleteEntry();
    void CmDefaultEntry();

    // The edit of a CARDS text field (2..12 except 5), nullptr for others.
    TTextControl* editOfField(unsigned fieldNo);

    // Members, in declaration order. The edits stand in the order of the fields they
    // hold: 2, 3, 4, 6, 7, 8, 9, 10, 11, 12.
    TTextControl firstNameEdit, surnameEdit, companyEdit, addressEdit, cityEdit, provinceEdit,
        postCodeEdit, countryEdit, notesEdit, titleEdit;
    TTextControl defaultLine;
    wk::ListBox* directoryList;
    std::string telPath;
    std::int32_t cardNo = 0;
    TelEntries entries;
    std::int16_t editMode;
    BDatabase* database;
    BCursor* cardsCursor;

private:
    // The number of the first live entry marked default; "" when there is none.
    std::string defaultNumber() const;

    // Set once the card's row is in CARDS (its number in cardNo) while the dialog is
    // still open after a late failure: a further OK updates that card.
    bool cardStored = false;
};

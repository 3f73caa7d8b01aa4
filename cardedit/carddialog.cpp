#include "cardedit/carddialog.h"

#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "store/cards/schema.h"
#include "store/cards/telno.h"
#include "winkit/listbox.h"
#include "winkit/platform.h"

#include <utility>

TCardDialog::TCardDialog(QWidget* parent, const char* resourceName, BEngine* engine,
                         BDatabase* database, BCursor* cardsCursor, std::string telPath, int editMode)
    : TStoreDialog(parent, resourceName, engine),
      firstNameEdit(this, idFirstName),
      surnameEdit(this, idSurname),
      companyEdit(this, idCompany),
      addressEdit(this, idAddress),
      cityEdit(this, idCity),
      provinceEdit(this, idProvince),
      postCodeEdit(this, idPostCode),
      countryEdit(this, idCountry),
      notesEdit(this, idNotes),
      titleEdit(this, idTitle),
      defaultLine(this, idDefaultLine),
      directoryList(listBox(idDirectory)),
      telPath(std::move(telPath)),
      editMode(static_cast<std::int16_t>(editMode)),
      database(database),
      cardsCursor(cardsCursor)
{
    onCommand(idHelp, [this] { CmHelp(); });
    onNotify(idDirectory, [this](wk::Notification) { CmDirectoryList(); });
    onCommand(idAddEntry, [this] { CmAddEntry(); });
    onCommand(idEditEntry, [this] { CmEditEntry(); });
    onCommand(idCopyEntry, [this] { CmCopyEntry(); });
    onCommand(idDeleteEntry, [this] { CmDeleteEntry(); });
    onCommand(idDefaultEntry, [this] { CmDefaultEntry(); });
}

TCardDialog::~TCardDialog() = default;

TTextControl* TCardDialog::editOfField(unsigned fieldNo)
{
    switch (fieldNo) {
    case schema::cfFirstName: return &firstNameEdit;
    case schema::cfSurname: return &surnameEdit;
    case schema::cfCompany: return &companyEdit;
    case schema::cfAddress: return &addressEdit;
    case schema::cfCity: return &cityEdit;
    case schema::cfProvince: return &provinceEdit;
    case schema::cfPostalCode: return &postCodeEdit;
    case schema::cfCountry: return &countryEdit;
    case schema::cfNotes: return &notesEdit;
    case schema::cfTitle: return &titleEdit;
    default: return nullptr;
    }
}

void TCardDialog::setupWindow()
{
    TStoreDialog::setupWindow();
    if (editMode) {
        setCaption("Edit Card");
        if (!LoadCard() || !LoadEntries()) {
            closeWith(wk::idCancel);
            return;
        }
    }
    focusControl(idFirstName);
}

bool TCardDialog::LoadCard()
{
    if (!DialogCheckError(cardsCursor->getRecord()))
        return false;
    BRecord& record = *cardsCursor->ownRecord;
    int blank = 0;
    if (!DialogCheckError(record.getField(schema::cfCardNo, cardNo, blank)))
        return false;
    // Field 5 belongs to no edit: the default line comes from the entries.
    for (unsigned field = schema::cfFirstName; field <= schema::cfTitle; ++field) {
        TTextControl* edit = editOfField(field);
        if (!edit)
            continue;
        std::string text;
        if (!DialogCheckError(record.getField(field, text, blank)))
            text.clear();
        edit->setText(text);
    }
    return true;
}

std::string TCardDialog::defaultNumber() const
{
    // A deleted entry keeps its default mark until another is made the default; its row
    // goes at OK, so it must not lend the card its number.
    for (const auto& entry : entries)
        if (entry->isDefault && !entry->isDeleted)
            return entry->number;
    return std::string();
}

void TCardDialog::CmOk()
{
    if (firstNameEdit.isEmpty() || defaultLine.isEmpty()) {
        wk::beep();
        wk::messageBox(this, "First Name and Default Telephone\nnumber is required!", "Missing Value",
                       wk::Buttons::ok, wk::Icon::stop);
        return;
    }

    cardsteps::CardTexts texts;
    for (unsigned field = schema::cfFirstName; field <= schema::cfTitle; ++field) {
        const TTextControl* edit = editOfField(field);
        texts[field - schema::cfFirstName] = edit ? edit->getText() : defaultNumber();
    }

    // A value the store would refuse stops OK before anything is written, so that a card
    // is never stored without one of its fields.
    BRecord probe(cardsCursor);
    if (!DialogCheckError(probe.status))
        return;
    for (unsigned field = schema::cfFirstName; field <= schema::cfTitle; ++field)
        if (!DialogCheckError(probe.putField(field, std::string_view(texts[field - schema::cfFirstName]))))
            return;

    // After a late failure the card is in the table already: find it again by its
    // number and update it, so that a second OK never adds it (or its entries) twice.
    const StatusCheck check = dialogCheck();
    if (cardStored && !cardsteps::locateCard(*cardsCursor, cardNo, check))
        return;
    const auto mode = editMode || cardStored ? cardsteps::WriteMode::edit : cardsteps::WriteMode::add;
    const cardsteps::WriteResult result =
        cardsteps::writeCard(*cardsCursor, mode, texts, entries, *database, telPath, check, cardNo);
    switch (result) {
    case cardsteps::WriteResult::nothingWritten:
        // Reported; the tables and the entries' marks are as before this OK, so the
        // dialog stays open with everything the user typed and a second OK writes it once.
        return;
    case cardsteps::WriteResult::cardWritten:
        cardStored = true;
        return;
    case cardsteps::WriteResult::done:
        closeWith(wk::idOk);
        return;
    }
}

void TCardDialog::CmHelp() { wk::help(this, wk::HelpCommand::context, helpContext); }

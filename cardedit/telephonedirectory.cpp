// The card dialog's telephone directory: the list of the card's entries, the default
// line, and the buttons that add, edit, copy, delete and make the default an entry.
// Nothing here writes to the tables; OK hands the entries with their marks to the store.
#include "cardedit/carddialog.h"

#include "cardedit/telnodialog.h"
#include "store/cards/telno.h"
#include "winkit/listbox.h"
#include "winkit/platform.h"

#include <memory>

namespace {

constexpr const char* telNoResource = "TEL_DLG";

}  // namespace

bool TCardDialog::LoadEntries()
{
    TelEntries read;
    if (!cardsteps::readEntries(*database, telPath, cardNo, read, dialogCheck()))
        return false;
    for (auto& entry : read) {
        entry->isNew = 0;
        const std::string line = FormatEntry(*entry);
        if (entry->isDefault)
            defaultLine.setText(line);   // of several default entries the last one stays
        directoryList->addString(line);
        entries.push_back(std::move(entry));
    }
    return true;
}

// The list shows the live entries in collection order, so line p stands for the p-th
// entry not marked deleted. Tracing by position reaches every entry, whatever its text.
TTelNo* TCardDialog::FindSelectedEntry()
{
    const int selected = directoryList->selIndex();
    if (selected >= 0) {
        int line = 0;
        for (const auto& entry : entries) {
            if (entry->isDeleted)
                continue;
            if (line == selected)
                return entry.get();
            ++line;
        }
    }
    wk::beep();
    wk::messageBox(this, "Could not find Tel. Object in array!", "msg", wk::Buttons::ok, wk::Icon::none);
    return nullptr;
}

void TCardDialog::CmDirectoryList()
{
    const bool selected = directoryList->selIndex() >= 0;
    for (int id : {idEditEntry, idDeleteEntry, idDefaultEntry, idCopyEntry})
        enableControl(id, selected);
}

void TCardDialog::CmAddEntry()
{
    auto entry = std::make_unique<TTelNo>();
    int result = 0;
    {
        TTelNoDialog dialog(this, telNoResource, entry.get(), &entries);
        result = dialog.execute();
    }
    if (result != wk::idOk)
        return;   // the new entry goes with the unique_ptr
    const int index = directoryList->addString(FormatEntry(*entry));
    directoryList->setSelIndex(index);
    focusControl(idDirectory);
    entries.push_back(std::move(entry));
}

void TCardDialog::CmEditEntry()
{
    TTelNo* entry = FindSelectedEntry();
    if (!entry)
        return;
    int result = 0;
    {
        TTelNoDialog dialog(this, telNoResource, entry, &entries);
        result = dialog.execute();
    }
    if (result != wk::idOk)
        return;
    const std::string line = FormatEntry(*entry);
    const int position = directoryList->selIndex();
    directoryList->deleteString(position);
    directoryList->insertString(line, position);
    directoryList->setSelIndex(position);
    if (entry->isDefault)
        defaultLine.setText(line);
    focusControl(idDirectory);
}

void TCardDialog::CmCopyEntry()
{
    const TTelNo* source = FindSelectedEntry();
    if (!source)
        return;
    auto copy = std::make_unique<TTelNo>(*source);
    int result = 0;
    {
        TTelNoDialog dialog(this, telNoResource, copy.get(), &entries);
        result = dialog.execute();
    }
    if (result != wk::idOk)
        return;
    directoryList->addString(FormatEntry(*copy));
    focusControl(idDirectory);
    copy->isDefault = 0;
    copy->isNew = 1;
    entries.push_back(std::move(copy));
}

void TCardDialog::CmDeleteEntry()
{
    wk::beep();
    const int answer = wk::messageBox(
        this, "Warning!\nDeleting cannot be undone.\n\nAre you sure you want to delete\nthis phone number?",
        "Delete Card", wk::Buttons::yesNo, wk::Icon::question);
    if (answer != wk::idYes)
        return;
    TTelNo* entry = FindSelectedEntry();
    if (!entry)
        return;
    entry->isDeleted = 1;
    if (entry->isDefault)
        defaultLine.setText(std::string());
    const int position = directoryList->selIndex();
    directoryList->deleteString(position);
    directoryList->setSelIndex(position - 1);
    focusControl(idDirectory);
}

void TCardDialog::CmDefaultEntry()
{
    TTelNo* chosen = FindSelectedEntry();
    if (!chosen)
        return;
    // Every entry whose mark moves is rewritten at OK, so that field 6 of each row
    // agrees with the card's field 5.
    for (const auto& entry : entries) {
        const std::int16_t wanted = entry.get() == chosen ? 1 : 0;
        if ((entry->isDefault != 0) != (wanted != 0)) {
            entry->isDefault = wanted;
            entry->isChanged = 1;
        }
    }
    defaultLine.setText(directoryList->itemText(directoryList->selIndex()));
}

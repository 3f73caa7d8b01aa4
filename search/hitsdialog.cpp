#include "search/hitsdialog.h"

#include "search/hitscan.h"
#include "store/bcursor.h"
#include "store/brecord.h"
#include "winkit/listbox.h"
#include "winkit/platform.h"

THitsDialog::THitsDialog(QWidget* parent, const char* resourceName, BEngine* engine, BCursor* cursor,
                         char letter, std::int16_t fieldNo)
    : TStoreDialog(parent, resourceName, engine), letter(letter), fieldNo(fieldNo), cursor(cursor)
{
    onNotify(idList, [this](wk::Notification n) { listNotified(n); });
    onCommand(idHelp, [this] { wk::help(this, wk::HelpCommand::context, helpContext); });
}

std::string THitsDialog::kindWord(std::int16_t fieldNo)
{
    switch (fieldNo) {
    case 2: return "First Names";
    case 3: return "Surnames";
    default: return "Companies";
    }
}

void THitsDialog::setupWindow()
{
    wk::ListBox* list = listBox(idList);
    if (!list)
        return;
    std::int32_t hits = 0;
    // Each line keeps its own card number: the list is sorted, and equal names stand
    // for different cards.
    const bool complete = scanInitials(
        *cursor, letter, static_cast<unsigned>(fieldNo), dialogCheck(),
        [&](const std::string& value, std::int32_t cardNo) {
            ++hits;
            if (!firstHit)
                firstHit = cardNo;
            list->addString(value, cardNo);
        });
    if (!complete)
        return;
    const std::string word = kindWord(fieldNo);
    setCaption("Hit List - " + word);
    setControlText(idStatusLine, std::to_string(hits) + ", " + word + " Found...");
    if (list->count() > 0)
        list->setSelIndex(0);
    focusControl(idList);
}

void THitsDialog::listNotified(wk::Notification notification)
{
    const wk::ListBox* list = listBox(idList);
    const bool selected = list && list->selIndex() >= 0;
    enableControl(1, selected);
    if (notification == wk::Notification::dblClick && selected)
        cmOk();
}

void THitsDialog::cmOk()
{
    const wk::ListBox* list = listBox(idList);
    const int index = list ? list->selIndex() : -1;
    if (index < 0) {
        wk::messageBox(this, "Not found!", "error", wk::Buttons::ok, wk::Icon::none);
        return;
    }
    const auto cardNo = static_cast<std::int32_t>(list->itemData(index));
    BRecord key(cursor);
    if (!DialogCheckError(key.putField(1, cardNo)))
        return;
    if (!DialogCheckError(cursor->searchIndex(&key, searchFirst, 1)))
        return;
    closeWith(1);
}

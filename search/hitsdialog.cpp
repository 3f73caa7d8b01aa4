/*
 * Fills a list box with the cards whose chosen field begins with a letter, and lets the user pick
 * one. Setup scans the table through the caller's cursor, gathers the hits in memory, sorts them
 * and appends them with the card number as item data. That number is the link back: on a pick it
 * becomes the search key that moves the same cursor to the card.
 */
#include "search/hitsdialog.h"

#include "search/hitscan.h"
#include "store/cards/schema.h"
#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "winkit/listbox.h"
#include "winkit/platform.h"

#include <QString>

#include <algorithm>
#include <vector>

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
    case schema::cfFirstName: return "First Names";
    case schema::cfSurname: return "Surnames";
    default: return "Companies";
    }
}

namespace {

struct Hit {
    QString text;
    std::string value;
    std::int32_t cardNo;
};

// Adds the hits in the list box's own order (case-insensitive, equal lines in the order
// met) at once: sorting first and appending is far cheaper than a sorted insert per line
// on a large table.
void addInListOrder(wk::ListBox& list, std::vector<Hit>& hits)
{
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    // Index -1 appends, which keeps the sorted order. The card number stored here is what cmOk
    // reads back.
    for (const Hit& h : hits)
        list.insertString(h.value, -1, h.cardNo);
}

}  // namespace

void THitsDialog::setupWindow()
{
    wk::ListBox* list = listBox(idList);
    if (!list)
        return;
    // Each line keeps its own card number: the list is sorted, and equal names stand
    // for different cards.
    std::vector<Hit> hits;
    const bool complete = scanInitials(*cursor, letter, static_cast<unsigned>(fieldNo), dialogCheck(),
                                       [&](const std::string& value, std::int32_t cardNo) {
                                           // Set during the scan, before the sort: if Zoe on card
                                           // 5 is met before Zack on card 9, firstHit stays 5
                                           // although Zack heads the list.
                                           if (!firstHit)
                                               firstHit = cardNo;
                                           hits.push_back({QString::fromStdString(value), value, cardNo});
                                       });
    addInListOrder(*list, hits);
    // After a refused status the hits found so far stay listed, but caption, count and selection
    // are not set.
    if (!complete)
        return;
    const std::string word = kindWord(fieldNo);
    setCaption("Hit List - " + word);
    setControlText(idStatusLine, std::to_string(hits.size()) + ", " + word + " Found...");
    if (list->count() > 0)
        list->setSelIndex(0);
    focusControl(idList);
}

void THitsDialog::listNotified(wk::Notification notification)
{
    const wk::ListBox* list = listBox(idList);
    const bool selected = list && list->selIndex() >= 0;
    // Runs on every list notification, so control 1 follows the selection, and a double click
    // counts only with a line selected.
    enableControl(1, selected);
    if (notification == wk::Notification::dblClick && selected)
        cmOk();
}

void THitsDialog::cmOk()
{
    const wk::ListBox* list = listBox(idList);
    // A missing list box and a missing selection both become -1 and end in the same message.
    const int index = list ? list->selIndex() : -1;
    if (index < 0) {
        wk::messageBox(this, "Not found!", "error", wk::Buttons::ok, wk::Icon::none);
        return;
    }
    const auto cardNo = static_cast<std::int32_t>(list->itemData(index));
    BRecord key(cursor);
    if (!DialogCheckError(key.putField(schema::cfCardNo, cardNo)))
        return;
    // A refused search leaves the dialog open; the result 1 is given only once the search for the
    // card has passed the check.
    if (!DialogCheckError(cursor->searchIndex(&key, searchFirst, 1)))
        return;
    closeWith(1);
}

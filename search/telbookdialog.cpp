/*
 * Opens a cursor of its own on the telephone table, lists one card's entries as formatted lines
 * and closes the cursor before setup ends, so the dialog holds no table while it is shown. A
 * refused open or read closes the dialog with 2.
 */
#include "search/telbookdialog.h"

#include "store/engine/bcursor.h"
#include "store/cards/cardentries.h"
#include "store/cards/telno.h"
#include "winkit/listbox.h"

#include <string>
#include <utility>

TTelBookDialog::TTelBookDialog(QWidget* parent, const char* resourceName, BEngine* engine,
                               BDatabase* database, std::string telPath, std::int32_t cardNo)
    : TStoreDialog(parent, resourceName, engine), database(database), telPath(std::move(telPath)), cardNo(cardNo)
{
}

void TTelBookDialog::setupWindow()
{
    BCursor tel(database, telPath.c_str(), 0, 0);
    if (!DialogCheckError(tel.status)) {
        closeWith(2);
        return;
    }
    wk::ListBox* list = listBox(idList);
    // An empty telephone table is told once, as the store's status, and the window closes.
    const bool complete = readCardEntries(
        tel, cardNo,
        [&](const TTelNo& entry) {
            const std::string line = FormatEntry(entry);
            // If several entries are marked as default, the last one read stays on this line.
            if (entry.isDefault)
                setControlText(idDefaultLine, line);
            if (list)
                list->addString(line);
        },
        dialogCheck(), EmptyTable::isError);
    (void)tel.close();   // closing cannot fail
    if (!complete)
        closeWith(2);
}

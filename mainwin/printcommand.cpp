// Print Card List...: the cards in the order the user chooses, through the print dialog,
// to a printer or a PDF file.
#include "mainwin/cardswindow.h"

#include "mainwin/cardlist.h"
#include "mainwin/cardlistpainter.h"
#include "winkit/platform.h"

#include <QPrinter>

namespace {

// The dialog's choices; named apart from the main window's own choosers (idBySurname,
// ...), which would hide them inside its members.
enum : int { listBySurname = 101, listByFirstName = 102, listByCompany = 103, listByCardNo = 104 };

struct OrderChoice {
    int control;
    CardListOrder order;
    const char* words;
};

constexpr OrderChoice orders[] = {
    {listBySurname, CardListOrder::surname, "by surname"},
    {listByFirstName, CardListOrder::firstName, "by first name"},
    {listByCompany, CardListOrder::company, "by company"},
    {listByCardNo, CardListOrder::cardNo, "by card number"},
};

}  // namespace

// The refresh timer keeps running: the list is read once, apart from the window's cursors.
void TCardsWindow::CmPrintCardList()
{
    if (!hasCardFile("Print Card List"))
        return;
    wk::Dialog choice(this, "PRINTLIST_DLG");
    choice.setChecked(listBySurname, true);
    if (choice.execute() != wk::idOk)
        return;
    const OrderChoice* chosen = &orders[0];
    for (const OrderChoice& o : orders)
        if (choice.isChecked(o.control))
            chosen = &o;

    std::vector<ListedCard> cards;
    std::string error;
    if (readCardList(cardFile, chosen->order, cards, error) != stOk) {
        wk::messageBox(this, error, "Print Card List", wk::Buttons::ok, wk::Icon::stop);
        return;
    }
    if (cards.empty()) {
        wk::messageBox(this, "There are no cards to print.", "Print Card List", wk::Buttons::ok,
                       wk::Icon::exclamation);
        return;
    }
    const std::string heading = "Cards of " + cardFile.cardsPath() + ", " + chosen->words;
    bool failed = false;
    wk::print(this, "Print Card List", [&](QPrinter& printer) {
        printer.setDocName(QStringLiteral("Ringlore card list"));
        const auto progress = wk::beginProgress(this, "Print Card List", "Printing the cards...");
        bool stopped = false;
        const bool done = paintCardList(printer, heading, cards, *progress, stopped);
        failed = !done && !stopped;
        return done;
    });
    if (failed)
        wk::messageBox(this, "The card list could not be printed.", "Print Card List", wk::Buttons::ok,
                       wk::Icon::stop);
}

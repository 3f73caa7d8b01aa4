// What the main window shows: the card under a cursor, the card count, the hit counter.
#include "mainwin/cardswindow.h"

#include "store/engine/brecord.h"
#include "store/engine/bstatus.h"
#include "store/cards/schema.h"

#include <array>
#include <string>

void TCardsWindow::ShowCard(BCursor& cursor)
{
    Retcode read = cursor.getRecord();
    // Another user deleted the card: step back, and read the card now under the cursor,
    // so that the fields of a card that is gone are never shown. The card before may
    // have gone too (the cursor has not seen it yet): step on back until one is there.
    while (read == stRecordDeleted) {
        if (!CheckError(cursor.gotoPrev()))
            return;
        read = cursor.getRecord();
    }
    if (!CheckError(read))
        return;

    BRecord& record = *cursor.ownRecord;
    int blank = 0;
    if (!CheckError(record.getField(schema::cfCardNo, shownCardNo, blank)))
        return;

    std::array<std::string, schema::cfTitle + 1> field;
    char buffer[schema::textBufferSize];
    for (unsigned f = schema::cfFirstName; f <= schema::cfTitle; ++f) {
        CheckError(record.getField(f, buffer, sizeof buffer, blank));   // reported; the other fields are still shown
        field[f] = buffer;
    }
    firstNameText->setText(field[schema::cfFirstName]);
    surnameText->setText(field[schema::cfSurname]);
    companyText->setText(field[schema::cfCompany]);
    telNoText->setText(field[schema::cfTel]);
    notesText->setText(field[schema::cfNotes]);
    titleText->setText(field[schema::cfTitle]);

    // Always four lines; the last is "postal code, country" or the country alone.
    std::string address = field[schema::cfAddress] + "\n" + field[schema::cfCity] + "\n"
                          + field[schema::cfProvince] + "\n" + field[schema::cfPostalCode];
    if (!field[schema::cfPostalCode].empty())
        address += ", ";
    address += field[schema::cfCountry];
    addressText->setText(address);
}

std::int32_t TCardsWindow::ShowTotal()
{
    totalPending = false;
    const std::int32_t n = letterCursor.getRecCount();
    if (!CheckError(letterCursor.status))
        return 0;
    totalCardsText->setText(std::to_string(n));
    return n;
}

void TCardsWindow::ShowHitCounter(std::int32_t delta)
{
    hitPosition = delta == 0 ? 1 : hitPosition + delta;
    totalHitsText->setText(std::to_string(hitPosition) + " of " + std::to_string(searchSpec.hitCount));
}

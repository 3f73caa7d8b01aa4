// Editing a card with its telephone directory: loading, the directory's buttons, what OK
// writes to both tables, and that Cancel writes nothing.
#include "tests/cardedit/cardeditfixture.h"

namespace {

// Drives the card dialog over a card that already has telephone entries, then checks both the open
// dialog and the tables it leaves behind. SetUp writes the rows and puts the cursor on card 7; a
// test then hands runCardDialog a script that plays the user from inside execute(). Checks on
// lines, boxes and entries therefore sit in the script, while checks on what OK stored follow its
// return. Answers for a nested telephone dialog are queued on the shared platform before the click
// that opens it. Card 8 also has an entry 1, and an entry 5 of its own, so a write that ignored
// the card number would show in its rows.
class EditCardTest : public CardEditTest {
protected:
    // Card 7 with entries 1, 2 and 4 (entry 3 was deleted long ago), beside card 8,
    // whose rows must never be touched.
    void SetUp() override
    {
        CardEditTest::SetUp();
        CardRow c = cardRow(7, "Anna", "Smith");
        c.title = "Dr.";
        c.company = "Acme";
        // The same number as the default entry below, so card and directory start out in
        // agreement.
        c.tel = "555-0001";
        c.address = "1 Main St";
        c.city = "Springfield";
        c.province = "IL";
        c.postalCode = "62701";
        c.country = "USA";
        c.notes = "Line one\nline two";
        tables.addCards({c, cardRow(8, "Bob")});
        tables.addTels({telRow(1, 7, "555-0001", "v", "Home", true), telRow(2, 7, "555-0002", "f", "Fax"),
                        telRow(4, 7, "555-0004", "v", "Old"), telRow(1, 8, "555-0801", "v", "", true),
                        telRow(5, 8, "555-0805", "o")});
        // Comes after the rows are written: placeOn opens the store on first use and needs card 7
        // to be there to find it.
        placeOn(7);
    }
};

TEST_F(EditCardTest, ShowsTheStoredCardAndItsEntries)
{
    const int result = runCardDialog(1, [](TCardDialog& d) {
        EXPECT_EQ(d.caption(), "Edit Card");
        EXPECT_EQ(d.controlText(TCardDialog::idFirstName), "Anna");
        EXPECT_EQ(d.controlText(TCardDialog::idSurname), "Smith");
        EXPECT_EQ(d.controlText(TCardDialog::idTitle), "Dr.");
        EXPECT_EQ(d.controlText(TCardDialog::idCompany), "Acme");
        EXPECT_EQ(d.controlText(TCardDialog::idAddress), "1 Main St");
        EXPECT_EQ(d.controlText(TCardDialog::idCity), "Springfield");
        EXPECT_EQ(d.controlText(TCardDialog::idProvince), "IL");
        EXPECT_EQ(d.controlText(TCardDialog::idPostCode), "62701");
        EXPECT_EQ(d.controlText(TCardDialog::idCountry), "USA");
        EXPECT_EQ(d.controlText(TCardDialog::idNotes), "Line one\nline two");
        EXPECT_EQ(d.cardNo, 7);
        EXPECT_EQ(listLines(d.directoryList),
                  (std::vector<std::string>{lineOf("555-0001", 'v', "Home"), lineOf("555-0002", 'f', "Fax"),
                                            lineOf("555-0004", 'v', "Old")}));
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), lineOf("555-0001", 'v', "Home"));
        // Loaded entries carry isNew 0; one made in the dialog carries 1, as the copy test checks.
        for (const auto& e : d.entries)
            EXPECT_EQ(e->isNew, 0);
        EXPECT_EQ(d.focusWidget(), d.control(TCardDialog::idFirstName));
    });
    // The script presses no button, and a dialog left that way is expected to come back as Cancel.
    EXPECT_EQ(result, wk::idCancel);
}

TEST_F(EditCardTest, OkAppendsNewEntriesDeletesAndRewritesTheDefaultRows)
{
    const int result = runCardDialog(1, [this](TCardDialog& d) {
        select(d, 2);
        click(d, TCardDialog::idDeleteEntry);
        // No answer was queued for this box, yet the deletion goes ahead; a test that wants No has
        // to queue it with answerNextBox. The ASSERT leaves only the script, not the whole test.
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].text,
                  "Warning!\nDeleting cannot be undone.\n\nAre you sure you want to delete\nthis phone number?");
        EXPECT_EQ(platform.boxes[0].caption, "Delete Card");
        EXPECT_EQ(platform.boxes[0].buttons, wk::Buttons::yesNo);
        EXPECT_EQ(platform.boxes[0].icon, wk::Icon::question);
        EXPECT_EQ(d.directoryList->selIndex(), 1);   // the line before
        addEntry(d, "555-0005", "New one", 'v');
        addEntry(d, "555-0006", "New two", 'e');
        select(d, 1);
        click(d, TCardDialog::idDefaultEntry);
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), lineOf("555-0002", 'f', "Fax"));
        typeInto(d, TCardDialog::idCity, "shelbyville");
        // Drops the delete question from the records, so the check for no boxes after the run
        // covers OK alone.
        platform.clearRecords();
        click(d, wk::idOk);
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_TRUE(platform.boxes.empty());
    // Each row reads entry/card, number, kind, description, default flag; an empty description
    // leaves two blanks. Entry 4 is gone, and the new entries are 5 and 6: the number freed in
    // this same dialog is not used again. The default flag has moved from entry 1 to entry 2.
    EXPECT_EQ(tables.telsText(), "1/7 555-0001 v Home N | 1/8 555-0801 v  Y | 2/7 555-0002 f Fax Y | "
                                 "5/7 555-0005 v New one N | 5/8 555-0805 o  N | 6/7 555-0006 e New two N");
    const auto cards = tables.cards();
    ASSERT_EQ(cards.size(), 2u);
    // The card row keeps a copy of the default entry's number, so choosing another default must
    // change both tables.
    EXPECT_EQ(cards[0].tel, "555-0002");
    // Typed as "shelbyville": the first letter is expected to be raised by the time the card is
    // stored.
    EXPECT_EQ(cards[0].city, "Shelbyville");
    EXPECT_EQ(cards[0].notes, "Line one\nline two");
    EXPECT_EQ(cards[1].firstName, "Bob");
    EXPECT_EQ(cursorCardNo(), 7);
}

TEST_F(EditCardTest, CancelAfterAddingChangingAndDeletingWritesNothing)
{
    // Taken before the dialog opens. Comparing whole files also catches a write that would leave
    // the rows reading the same.
    const std::string telBytes = fileBytes(tables.telPath);
    const std::string cardBytes = fileBytes(tables.cardsPath);
    const int result = runCardDialog(1, [this](TCardDialog& d) {
        addEntry(d, "555-0009", "Added", 'f');
        select(d, 0);
        // Must be queued before the click: the telephone dialog opens and is answered inside that
        // click.
        platform.scriptNextModal(telNoInput("555-1111", "Changed", 'o'));
        click(d, TCardDialog::idEditEntry);
        EXPECT_EQ(d.directoryList->itemText(0), lineOf("555-1111", 'o', "Changed"));
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), lineOf("555-1111", 'o', "Changed"));
        select(d, 1);
        click(d, TCardDialog::idDeleteEntry);
        select(d, 1);
        click(d, TCardDialog::idDefaultEntry);
        typeInto(d, TCardDialog::idFirstName, "Zed");
        click(d, wk::idCancel);
    });
    EXPECT_EQ(result, wk::idCancel);
    EXPECT_EQ(fileBytes(tables.telPath), telBytes);
    EXPECT_EQ(fileBytes(tables.cardsPath), cardBytes);
}

TEST_F(EditCardTest, CopyMakesANewEntryThatIsNotTheDefault)
{
    const int result = runCardDialog(1, [this](TCardDialog& d) {
        select(d, 0);
        // Only the description differs from the source. Number and kind together decide what
        // counts as a duplicate, so the copy is refused and both list and collection stay at
        // three.
        platform.scriptNextModal(telNoInput(nullptr, "Copied", 0));   // same number and kind
        click(d, TCardDialog::idCopyEntry);
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].caption, "Error");
        EXPECT_EQ(d.directoryList->count(), 3);
        EXPECT_EQ(d.entries.size(), 3u);

        // The same number as a fax is a different pair and is accepted.
        platform.scriptNextModal(telNoInput(nullptr, "Copied", 'f'));
        click(d, TCardDialog::idCopyEntry);
        EXPECT_EQ(listLines(d.directoryList).back(), lineOf("555-0001", 'f', "Copied"));
        EXPECT_EQ(d.directoryList->selIndex(), 0);   // the selection stays
        ASSERT_EQ(d.entries.size(), 4u);
        // The source, entry 1, is the default; its flag must not travel with the copy, or the card
        // would have two.
        EXPECT_EQ(d.entries[3]->isDefault, 0);
        EXPECT_EQ(d.entries[3]->isNew, 1);
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), lineOf("555-0001", 'v', "Home"));
        click(d, wk::idOk);
    });
    EXPECT_EQ(result, wk::idOk);
    // The copy becomes entry 5 of card 7 beside entry 5 of card 8: numbers are counted per card,
    // and a row is known by both.
    EXPECT_EQ(tables.telsText(), "1/7 555-0001 v Home Y | 1/8 555-0801 v  Y | 2/7 555-0002 f Fax N | "
                                 "4/7 555-0004 v Old N | 5/7 555-0001 f Copied N | 5/8 555-0805 o  N");
}

// Field 5 takes the first default entry in the collection, the default line the last.
TEST_F(EditCardTest, TwoDefaultRowsShowTheLastAndStoreTheFirst)
{
    // Entry 1 is already flagged, so card 7 now has two default rows.
    execSql(tables.telPath, "UPDATE TEL SET IsDefault = 'Y' WHERE EntryNo = 2 AND CardNo = 7");
    const int result = runCardDialog(1, [](TCardDialog& d) {
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), lineOf("555-0002", 'f', "Fax"));
        click(d, wk::idOk);
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_EQ(tables.cards()[0].tel, "555-0001");
    // OK leaves both flags at Y; two stored defaults are not reduced to one just by opening and
    // saving the card.
    EXPECT_EQ(tables.telsText(), "1/7 555-0001 v Home Y | 1/8 555-0801 v  Y | 2/7 555-0002 f Fax Y | "
                                 "4/7 555-0004 v Old N | 5/8 555-0805 o  N");

    // The first of them deleted, the default line brought back by editing the second:
    // field 5 takes the live default, never the number of a row that goes at OK.
    placeOn(7);
    const int again = runCardDialog(1, [this](TCardDialog& d) {
        select(d, 0);
        click(d, TCardDialog::idDeleteEntry);
        // Empty although entry 2 is still flagged: deleting a default does not move the line on to
        // another one.
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), "");
        select(d, 0);
        platform.scriptNextModal(telNoInput(nullptr, nullptr, 0));
        click(d, TCardDialog::idEditEntry);
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), lineOf("555-0002", 'f', "Fax"));
        click(d, wk::idOk);
    });
    EXPECT_EQ(again, wk::idOk);
    EXPECT_EQ(tables.cards()[0].tel, "555-0002");
    EXPECT_EQ(tables.telsText(), "1/8 555-0801 v  Y | 2/7 555-0002 f Fax Y | 4/7 555-0004 v Old N | 5/8 555-0805 o  N");
}

TEST_F(EditCardTest, NoSelectedLineReachesNoEntry)
{
    runCardDialog(1, [this](TCardDialog& d) {
        // Deleting the first line leaves no line selected, the buttons still enabled.
        select(d, 0);
        click(d, TCardDialog::idDeleteEntry);
        EXPECT_EQ(d.directoryList->selIndex(), -1);
        for (int id : {TCardDialog::idEditEntry, TCardDialog::idCopyEntry, TCardDialog::idDeleteEntry,
                       TCardDialog::idDefaultEntry}) {
            SCOPED_TRACE(id);
            // Resets boxes, beeps and dialog runs on each pass, so the counts below belong to one
            // button.
            platform.clearRecords();
            click(d, id);
            ASSERT_FALSE(platform.boxes.empty());
            const auto& box = platform.boxes.back();
            EXPECT_EQ(box.text, "Could not find Tel. Object in array!");
            EXPECT_EQ(box.caption, "msg");
            EXPECT_EQ(box.icon, wk::Icon::none);
            // Delete puts its question first and looks for the entry only after a yes, which makes
            // two boxes and two beeps; the other three go straight to the message.
            EXPECT_EQ(platform.boxes.size(), id == TCardDialog::idDeleteEntry ? 2u : 1u);   // Delete asks first
            EXPECT_EQ(platform.beeps, id == TCardDialog::idDeleteEntry ? 2 : 1);
            // Edit and Copy must give up before opening the telephone dialog.
            EXPECT_TRUE(platform.modalRuns.empty());
        }
        EXPECT_EQ(d.directoryList->count(), 2);
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), "");
        // A notification of the list brings the buttons in line with it.
        select(d, 0);
        // Unlike the deletion above, this change does notify the dialog, which then disables the
        // buttons that need a line; Add needs none and stays enabled.
        d.directoryList->clearSelection();
        EXPECT_FALSE(d.isControlEnabled(TCardDialog::idEditEntry));
        EXPECT_FALSE(d.isControlEnabled(TCardDialog::idDefaultEntry));
        EXPECT_TRUE(d.isControlEnabled(TCardDialog::idAddEntry));
        select(d, 0);
        EXPECT_TRUE(d.isControlEnabled(TCardDialog::idCopyEntry));
        EXPECT_TRUE(d.isControlEnabled(TCardDialog::idDeleteEntry));

        // Delete answered No changes nothing.
        platform.answerNextBox(wk::idNo);
        click(d, TCardDialog::idDeleteEntry);
        EXPECT_EQ(d.directoryList->count(), 2);
        click(d, wk::idCancel);
    });
}

// Lines are traced to their entries by position: an entry whose number ends in a blank,
// one whose kind letter is no kind, and two lines of the same number and kind each
// reach their own entry.
TEST_F(EditCardTest, EveryLineReachesItsOwnEntry)
{
    execSql(tables.telPath,
            "DELETE FROM TEL WHERE CardNo = 7;"
            "INSERT INTO TEL VALUES (1, 7, '555-0001 ', 'v', 'Blank', 'N');"
            "INSERT INTO TEL VALUES (2, 7, '555-0002', 'V', 'Upper', 'Y');"
            "INSERT INTO TEL VALUES (3, 7, '555-0003', 'V', 'Gone', 'N');"
            "INSERT INTO TEL VALUES (5, 7, '555-0005', 'f', 'First', 'N');"
            "INSERT INTO TEL VALUES (6, 7, '555-0005', 'f', 'Second', 'N');");
    const int result = runCardDialog(1, [this](TCardDialog& d) {
        ASSERT_EQ(d.directoryList->count(), 5);
        EXPECT_EQ(d.directoryList->itemText(1), lineOf("555-0002", 'V', "Upper"));   // lists as Other

        // Lines 3 and 4 show entries 5 and 6, the same number and kind: each reaches its own.
        select(d, 4);
        click(d, TCardDialog::idDefaultEntry);
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), lineOf("555-0005", 'f', "Second"));
        // A search by number and kind would stop at entries[3], the first of the twins; the flag
        // has to land on entries[4].
        EXPECT_EQ(d.entries[4]->isDefault, 1);
        EXPECT_EQ(d.entries[3]->isDefault, 0);
        select(d, 3);
        platform.scriptNextModal(telNoInput(nullptr, nullptr, 'o'));
        click(d, TCardDialog::idEditEntry);
        EXPECT_EQ(d.directoryList->itemText(3), lineOf("555-0005", 'o', "First"));
        EXPECT_EQ(d.directoryList->itemText(4), lineOf("555-0005", 'f', "Second"));

        select(d, 1);
        // The kind is left alone, yet the line comes back with 'v': an entry whose letter is no
        // kind leaves the telephone dialog as voice.
        platform.scriptNextModal(telNoInput(nullptr, "Edited", 0));
        click(d, TCardDialog::idEditEntry);
        EXPECT_EQ(d.directoryList->itemText(1), lineOf("555-0002", 'v', "Edited"));

        select(d, 2);
        click(d, TCardDialog::idDeleteEntry);

        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);
        // The trailing blank is part of the number and must survive to both tables; in the row
        // text below it shows as two blanks before the kind.
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), lineOf("555-0001 ", 'v', "Blank"));

        // Checked over the whole run: the delete question is the only box, so no line failed to
        // find its entry.
        EXPECT_EQ(captions(), std::vector<std::string>{"Delete Card"});
        click(d, wk::idOk);
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_EQ(tables.telsText(), "1/7 555-0001  v Blank Y | 1/8 555-0801 v  Y | 2/7 555-0002 v Edited N | "
                                 "5/7 555-0005 o First N | 5/8 555-0805 o  N | 6/7 555-0005 f Second N");
    EXPECT_EQ(tables.cards()[0].tel, "555-0001 ");
}

TEST_F(EditCardTest, AFailedLoadEndsTheDialogWithoutShowingIt)
{
    // The card goes under the cursor: reading it for the dialog fails.
    execSql(tables.cardsPath, "DELETE FROM CARDS WHERE CardNo = 7");
    // The refresh itself still succeeds, so the failure checked below comes from the dialog's own
    // reading of the card.
    ASSERT_EQ(cursor->refresh(), stOk);
    // Built directly, not through runCardDialog, which would queue a script for a dialog that must
    // not be shown.
    TCardDialog dialog(nullptr, "ADDCARD_DLG", engine.get(), database.get(), cursor.get(), telPath, 1);
    EXPECT_EQ(dialog.execute(), wk::idCancel);
    EXPECT_TRUE(platform.modalRuns.empty());
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engine error: ");
}

}  // namespace

// Adding a card: the fields and a default entry typed in the card dialog, the checks of
// OK, and what lands in both tables.
#include "tests/cardedit/cardeditfixture.h"

namespace {

using AddCardTest = CardEditTest;

TEST_F(AddCardTest, WritesTheCardWithItsDefaultEntry)
{
    // Numbers 1 and 3 leave a gap at 2. The new card is expected to get 4, one past the highest,
    // and not to fill the gap.
    tables.addCards({cardRow(1, "Bob"), cardRow(3, "Cleo")});
    // The function passed in plays the user while the dialog runs; runCardDialog returns the
    // dialog's result after it has ended. Mode 0 adds a card, mode 1 edits the one under the
    // cursor.
    const int result = runCardDialog(0, [this](TCardDialog& d) {
        EXPECT_EQ(d.caption(), "Add New Card");
        EXPECT_EQ(d.directoryList->count(), 0);
        typeInto(d, TCardDialog::idFirstName, "anna");
        typeInto(d, TCardDialog::idSurname, "über");
        typeInto(d, TCardDialog::idTitle, "dr.");
        typeInto(d, TCardDialog::idCompany, "Acme");
        typeInto(d, TCardDialog::idAddress, "1 Main St");
        typeInto(d, TCardDialog::idCity, "münchen");
        typeInto(d, TCardDialog::idProvince, "IL");
        typeInto(d, TCardDialog::idPostCode, "62701");
        typeInto(d, TCardDialog::idCountry, "USA");
        typeInto(d, TCardDialog::idNotes, "first line");
        QTest::keyClick(d.control(TCardDialog::idNotes), Qt::Key_Return);   // a new line, not OK
        typeText(d.control(TCardDialog::idNotes), "second line");
        EXPECT_FALSE(d.hasEnded());

        // Opens the entry dialog on top of the card dialog and fills it in, which is why TEL_DLG
        // follows ADDCARD_DLG in modalRuns below.
        addEntry(d, "x-555-0101", "home", 'v');
        EXPECT_EQ(listLines(d.directoryList), std::vector<std::string>{lineOf("x-555-0101", 'v', "home")});
        EXPECT_EQ(d.directoryList->selIndex(), 0);
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), "");   // not made the default by adding
        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);
        EXPECT_EQ(d.controlText(TCardDialog::idDefaultLine), lineOf("x-555-0101", 'v', "home"));

        click(d, TCardDialog::idHelp);
        click(d, wk::idOk);
    });

    EXPECT_EQ(result, wk::idOk);
    // The streamed text is evaluated only when the check fails, that is when there is a box;
    // boxes[0] of an empty list would be out of bounds.
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes[0].text;
    EXPECT_EQ(platform.modalRuns, (std::vector<std::string>{"ADDCARD_DLG", "TEL_DLG"}));
    ASSERT_EQ(platform.helpCalls.size(), 1u);
    EXPECT_EQ(platform.helpCalls[0].context, 1001);

    const auto cards = tables.cards();
    ASSERT_EQ(cards.size(), 3u);
    const CardRow& c = cards[2];
    EXPECT_EQ(c.cardNo, 4);
    EXPECT_EQ(c.firstName, "Anna");
    EXPECT_EQ(c.surname, "über");   // only a first a-z is raised
    EXPECT_EQ(c.title, "Dr.");
    EXPECT_EQ(c.tel, "X-555-0101");   // the default number, first letter raised
    EXPECT_EQ(c.company, "Acme");
    EXPECT_EQ(c.address, "1 Main St");
    EXPECT_EQ(c.city, "München");
    EXPECT_EQ(c.province, "IL");
    EXPECT_EQ(c.postalCode, "62701");
    EXPECT_EQ(c.country, "USA");
    EXPECT_EQ(c.notes, "First line\nsecond line");
    // The text reads entry number/card number, then number, type, description and the default
    // mark. The card's Tel above is a copy with its first letter raised, so the two may differ in
    // that letter.
    EXPECT_EQ(tables.telsText(), "1/4 x-555-0101 v home Y");   // the row keeps it as typed
    EXPECT_EQ(cursorCardNo(), 4);   // the cursor stands on the new card
}

// OK looks for an empty first name and a missing default entry. It does not trim, so a name of
// three blanks passes and is stored as typed.
TEST_F(AddCardTest, OkNeedsAFirstNameAndADefaultEntry)
{
    struct Case {
        const char* what;
        const char* firstName;
        bool makeDefault;
        bool deleteDefault;
        bool accepted;
    } cases[] = {
        {"no first name", "", true, false, false},
        {"an entry never made the default", "Anna", false, false, false},
        {"the default entry deleted", "Anna", true, true, false},
        {"a first name of blanks", "   ", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets fresh tables, so the numbers start at 1 again and no row of an earlier
        // case is counted.
        TableDir dir;
        telPath = dir.telPath;
        // The fixture's store is closed before the members are replaced, then rebuilt from the
        // bottom up: the database needs the engine, and the cursor needs the database.
        closeStore();
        engine = std::make_unique<BEngine>(bEngineShared);
        database = std::make_unique<BDatabase>(engine.get());
        cursor = std::make_unique<BCursor>(database.get(), dir.cardsPath.c_str(), 0, 0);
        platform.clearRecords();

        bool openAfterOk = false;
        const int result = runCardDialog(0, [&](TCardDialog& d) {
            typeInto(d, TCardDialog::idFirstName, c.firstName);
            addEntry(d, "555-0101", nullptr, 'v');
            addEntry(d, "555-0202", nullptr, 'f');
            // The first entry is selected for both buttons below, so the case that deletes the
            // default deletes the very entry it has just made the default.
            select(d, 0);
            if (c.makeDefault)
                click(d, TCardDialog::idDefaultEntry);
            if (c.deleteDefault)
                click(d, TCardDialog::idDeleteEntry);
            // Clears what the steps before OK recorded, such as a question asked on deleting an
            // entry, so that the boxes and beeps counted below are those of OK.
            platform.clearRecords();
            click(d, wk::idOk);
            // Noted inside the script, because a dialog that OK left open is over by the time
            // runCardDialog returns, with idCancel as its result.
            openAfterOk = !d.hasEnded();
        });

        if (c.accepted) {
            EXPECT_EQ(result, wk::idOk);
            EXPECT_TRUE(platform.boxes.empty());
            ASSERT_EQ(dir.cards().size(), 1u);
            EXPECT_EQ(dir.cards()[0].firstName, "   ");
            // The entry not made the default is written too, with N. Neither has a description,
            // hence the two blanks before the mark.
            EXPECT_EQ(dir.telsText(), "1/1 555-0101 v  Y | 2/1 555-0202 f  N");
        } else {
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(result, wk::idCancel);
            ASSERT_EQ(platform.boxes.size(), 1u);
            EXPECT_EQ(platform.boxes[0].text, "First Name and Default Telephone\nnumber is required!");
            EXPECT_EQ(platform.boxes[0].caption, "Missing Value");
            EXPECT_EQ(platform.boxes[0].icon, wk::Icon::stop);
            EXPECT_EQ(platform.beeps, 1);
            EXPECT_TRUE(dir.cards().empty());
            EXPECT_TRUE(dir.tels().empty());
        }
        // The store must let go of the files before dir is destroyed at the end of this round.
        closeStore();
    }
}

// The edits hold their fields' widths in characters, whatever the bytes: a card whose
// every field is full of two- and three-byte characters is shown and written back whole.
TEST_F(AddCardTest, FieldsHoldTheirWidthInCharacters)
{
    struct Field {
        int id;
        int width;
    } fields[] = {{TCardDialog::idFirstName, 30}, {TCardDialog::idSurname, 25}, {TCardDialog::idTitle, 30},
                  {TCardDialog::idCompany, 70},   {TCardDialog::idAddress, 70}, {TCardDialog::idCity, 20},
                  {TCardDialog::idProvince, 20},  {TCardDialog::idPostCode, 15}, {TCardDialog::idCountry, 20},
                  {TCardDialog::idNotes, 225}};
    // The characters used here take two or three bytes each in UTF-8, so each comes as a string;
    // std::string's fill constructor repeats a single char.
    const auto repeat = [](const std::string& ch, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += ch;
        return s;
    };

    // Typing stops at the width.
    runCardDialog(0, [&](TCardDialog& d) {
        for (const Field& f : fields) {
            // One character too many is typed. For the first name 31 go in and 30 stay, which are
            // 60 bytes; a limit counted in bytes would have stopped at 15.
            typeInto(d, f.id, repeat("é", f.width + 1));
            EXPECT_EQ(d.controlText(f.id), repeat("é", f.width)) << f.id;
        }
        // Cancel leaves the tables empty, so the stored card below is the only one.
        click(d, wk::idCancel);
    });

    // Full stored values come in and go out whole.
    CardRow full;
    // No text set here begins with a letter from a to z, so the raising of first letters changes
    // nothing and the values can be compared as they are.
    full.cardNo = 9;
    full.firstName = repeat("€", 30);
    full.surname = repeat("ü", 25);
    full.title = repeat("€", 30);
    full.company = repeat("ß", 70);
    full.address = repeat("€", 70);
    full.city = repeat("ö", 20);
    full.province = repeat("€", 20);
    full.postalCode = repeat("€", 15);
    full.country = repeat("ä", 20);
    // The largest case: 225 characters of three bytes, 675 bytes in all.
    full.notes = repeat("€", 225);
    full.tel = repeat("€", 25);
    tables.addCards({full});
    tables.addTels({telRow(1, 9, repeat("€", 25), "v", repeat("ü", 15), true)});
    // The cursor has to stand on card 9 before the dialog opens, since mode 1 takes its card from
    // there.
    placeOn(9);
    const int result = runCardDialog(1, [&](TCardDialog& d) {
        EXPECT_EQ(d.controlText(TCardDialog::idNotes), full.notes);
        EXPECT_EQ(d.controlText(TCardDialog::idCompany), full.company);
        select(d, 0);
        // Queued before the click, because the click opens the entry dialog and does not return
        // until that has ended.
        platform.scriptNextModal(telNoInput(nullptr, nullptr, 0));   // accepted as it is
        click(d, TCardDialog::idEditEntry);
        click(d, wk::idOk);
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_TRUE(platform.boxes.empty());
    const auto cards = tables.cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].firstName, full.firstName);
    EXPECT_EQ(cards[0].company, full.company);
    EXPECT_EQ(cards[0].notes, full.notes);
    EXPECT_EQ(cards[0].tel, full.tel);
    EXPECT_EQ(tables.telsText(), "1/9 " + full.tel + " v " + repeat("ü", 15) + " Y");
}

// An assistive tool's text is held to each field's width as typing is: OK stores what
// the edits show and no field is refused.
TEST_F(AddCardTest, TextFromAnAssistiveToolIsHeldToTheFieldWidths)
{
    // Each text is longer than its field: 35 for 30, 240 for 225, and in the entry dialog 30 for
    // 25 and 20 for 15. Were one of them not cut, the store would refuse it and a box would
    // appear.
    const int result = runCardDialog(0, [&](TCardDialog& d) {
        setByTool(d, TCardDialog::idFirstName, std::string(35, 'a'));
        setByTool(d, TCardDialog::idNotes, std::string(240, 'n'));
        platform.scriptNextModal([](wk::Dialog& t) {
            setByTool(t, TTelNoDialog::idNumber, std::string(30, '5'));
            setByTool(t, TTelNoDialog::idDescription, std::string(20, 'd'));
            click(t, wk::idOk);
        });
        click(d, TCardDialog::idAddEntry);
        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);
        click(d, wk::idOk);
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_TRUE(platform.boxes.empty()) << platform.boxes[0].text;
    const auto cards = tables.cards();
    ASSERT_EQ(cards.size(), 1u);
    // Cut to 30 characters, with the first one raised: "A" and 29 times "a".
    EXPECT_EQ(cards[0].firstName, "A" + std::string(29, 'a'));
    EXPECT_EQ(cards[0].notes, "N" + std::string(224, 'n'));
    // The entry row holds the cut texts without raising: the description still begins with a small
    // "d".
    EXPECT_EQ(tables.telsText(), "1/1 " + std::string(25, '5') + " v " + std::string(15, 'd') + " Y");
}

// A value the store refuses (a First Name past its width, with the edit's limit taken
// off) stops OK before anything is written: one report, the dialog open with the text.
TEST_F(AddCardTest, AFieldTheStoreRefusesLeavesTheDialogOpenWithNothingWritten)
{
    tables.addCards({cardRow(1, "Bob")});
    const int result = runCardDialog(0, [&](TCardDialog& d) {
        auto* first = d.controlAs<QLineEdit>(TCardDialog::idFirstName);
        // The validator is what holds the edit to 30 characters. Without it 35 get through, so
        // that it is the store that has to refuse them.
        first->setValidator(nullptr);
        first->setText(QString(35, 'a'));
        addEntry(d, "555", nullptr, 'v');
        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);
        click(d, wk::idOk);
        EXPECT_FALSE(d.hasEnded());
        // An ASSERT inside the script leaves just the script, not the test; the checks after
        // runCardDialog still run.
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].text, engine->getErrorMessage(stTextTooLong));
        // cardsText gives number, first name and surname; the surname is empty here, hence the
        // blank at the end.
        EXPECT_EQ(tables.cardsText(), "1 Bob ");
        EXPECT_EQ(tables.telsText(), "");
        EXPECT_EQ(d.controlText(TCardDialog::idFirstName), std::string(35, 'a'));

        platform.clearRecords();
        // Only the name is put right. The entry and its default mark have survived the refused OK,
        // so the next one can succeed without entering them again.
        first->setText("Anna");
        click(d, wk::idOk);
        EXPECT_TRUE(platform.boxes.empty());
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_EQ(tables.cardsText(), "1 Bob  | 2 Anna ");
    EXPECT_EQ(tables.telsText(), "1/2 555 v  Y");
}

// The store refuses the insert (a rule another program put on the table turns number 3
// away): the refusal is reported, the dialog stays open with nothing written, and the
// next OK, after the other program has taken number 3, draws a new number and writes one
// card.
TEST_F(AddCardTest, AnInsertTheStoreRefusesIsReportedAndTheNextOkDrawsAgain)
{
    // With 1 and 2 taken, the dialog draws 3, the number the rule below turns away.
    tables.addCards({cardRow(1, "Bob"), cardRow(2, "Cleo")});
    // The trigger aborts an insert of card 3 and lets other numbers through.
    ASSERT_EQ(sqlite3Tool(tables.cardsPath, "CREATE TRIGGER taken BEFORE INSERT ON CARDS WHEN NEW.CardNo = 3 "
                                            "BEGIN SELECT RAISE(ABORT, 'taken'); END;"),
              0);
    const int result = runCardDialog(0, [&](TCardDialog& d) {
        typeInto(d, TCardDialog::idFirstName, "Anna");
        addEntry(d, "555-0101", nullptr, 'v');
        select(d, 0);
        click(d, TCardDialog::idDefaultEntry);

        // Runs while the report is on the screen, that is after the refusal and before the click
        // returns. It plays the other program: the rule goes and number 3 is taken, so an OK that
        // kept its old number would run into card 3.
        platform.onBox = [&](const std::string&) {
            EXPECT_EQ(sqlite3Tool(tables.cardsPath, "DROP TRIGGER taken; "
                                                    "INSERT INTO CARDS (CardNo, FirstName) VALUES (3, 'Other');"),
                      0);
        };
        click(d, wk::idOk);
        // Taken off again, so that a later box does not run the SQL a second time, when there is
        // no trigger left to drop.
        platform.onBox = nullptr;
        EXPECT_FALSE(d.hasEnded());
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].caption, "Engine error: ");
        EXPECT_EQ(platform.boxes[0].text, engine->getErrorMessage(stRuleViolation));
        // The entry must not be left behind without its card.
        EXPECT_EQ(tables.telsText(), "");

        platform.clearRecords();
        // A change made after the refusal has to reach the card as well, so the second OK must
        // read the fields afresh.
        typeInto(d, TCardDialog::idTitle, "Dr.");
        click(d, wk::idOk);
        EXPECT_TRUE(platform.boxes.empty());
    });
    EXPECT_EQ(result, wk::idOk);
    EXPECT_EQ(tables.cardsText(), "1 Bob  | 2 Cleo  | 3 Other  | 4 Anna ");
    EXPECT_EQ(tables.telsText(), "1/4 555-0101 v  Y");
    EXPECT_EQ(tables.cards()[3].title, "Dr.");
    // The cursor follows the number that was really written, not the 3 drawn first.
    EXPECT_EQ(cursorCardNo(), 4);
}

}  // namespace

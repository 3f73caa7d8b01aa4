// The letter buttons of the main window: first and repeated presses, Shift, the radio
// buttons, letters with no card, Ctrl for the hits list, and an empty table.
#include "tests/search/searchfixture.h"

namespace {

class LettersTest : public SearchWindowTest {
protected:
    void SetUp() override
    {
        tables.addCards({cardRow(1, "Anna", "Adams", "Acme"), cardRow(2, "Bob", "Miller", "Zeta"),
                         cardRow(3, "Carl", "Stone", "Maple Inc"), cardRow(4, "Dora", "moore", ""),
                         cardRow(5, "Emil", "Adler", "Mango"), cardRow(6, "Fay", "Mills", "")});
        openWindow();
        checkRadio(TCardsWindow::idBySurname);
        platform.clearRecords();
    }
};

TEST_F(LettersTest, RepeatedPressesStepOnAndWrapToTheFirst)
{
    press('m');
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(text(TCardsWindow::idSurname), "Miller");
    press('m');
    EXPECT_EQ(shown(), 4);
    press('m');
    EXPECT_EQ(shown(), 6);
    EXPECT_EQ(platform.beeps, 0);
    press('m');   // past the last: one beep and back to the first
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(window->letterMode, 1);
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(LettersTest, ShiftStepsBackAndBeepsOnTheFirst)
{
    press('m');
    press('m');
    press('m');
    ASSERT_EQ(shown(), 6);
    platform.shift = true;
    press('m');
    EXPECT_EQ(shown(), 4);
    press('m');
    EXPECT_EQ(shown(), 2);
    press('m');
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(shown(), 2);
}

TEST_F(LettersTest, ShiftOnAFirstPressStillSearchesFromTheStart)
{
    platform.shift = true;
    press('m');
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(platform.beeps, 0);
}

TEST_F(LettersTest, AnotherRadioButtonMakesAFirstPress)
{
    press('m');
    press('m');
    ASSERT_EQ(shown(), 4);
    checkRadio(TCardsWindow::idByCompany);
    press('m');
    EXPECT_EQ(shown(), 3);   // Maple Inc, the first company with m
    press('m');
    EXPECT_EQ(shown(), 5);
    checkRadio(TCardsWindow::idByFirstName);
    press('e');
    EXPECT_EQ(shown(), 5);
}

TEST_F(LettersTest, ALetterWithNoCardBeepsAndChangesNothing)
{
    press('m');
    ASSERT_EQ(shown(), 2);
    press('q');
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(text(TCardsWindow::idSurname), "Miller");
    EXPECT_TRUE(platform.boxes.empty());
    // The remembered letter and anchor are those of m: the next m steps on.
    press('m');
    EXPECT_EQ(shown(), 4);
    press('m');
    press('m');
    EXPECT_EQ(shown(), 2);
}

TEST_F(LettersTest, CtrlOpensTheHitsListAlsoWithShift)
{
    press('m');
    platform.ctrl = true;
    press('a');
    platform.shift = true;
    press('s');
    EXPECT_EQ(platform.modalRuns, (std::vector<std::string>{"HITS_DLG", "HITS_DLG"}));
    // Both cancelled: nothing moved, and the refresh timer runs again.
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(platform.beeps, 0);
    EXPECT_TRUE(window->timerRunning(TCardsWindow::refreshTimerId));
}

TEST_F(LettersTest, LetterButtonsLeaveTheFindStateAlone)
{
    const std::string before = counter();
    press('s');
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(counter(), before);
    EXPECT_FALSE(window->isControlEnabled(TCardsWindow::idNext));
    EXPECT_FALSE(window->isControlEnabled(TCardsWindow::idPrev));
}

class EmptyLettersTest : public SearchWindowTest {};

TEST_F(EmptyLettersTest, AnEmptyTableReportsOnceAndChangesNothing)
{
    openWindow();
    platform.clearRecords();
    const std::string before = text(TCardsWindow::idFirstName);
    press('a');
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Engin Error [105]");
    EXPECT_EQ(platform.boxes[0].text, statusText(stTableEmpty));
    EXPECT_EQ(platform.beeps, 0);
    EXPECT_EQ(text(TCardsWindow::idFirstName), before);
    EXPECT_EQ(window->lastLetter, 'A');
}

}  // namespace

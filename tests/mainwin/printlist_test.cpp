// Print Card List...: the chosen order, through the print dialog, to a PDF file read back
// with pdftotext.
#include "tests/mainwin/windowfixture.h"
#include "tests/support/pdftext.h"

#include "winkit/dialog.h"

#include <QAction>
#include <QFile>

#include <cstdio>

namespace {

// Prints the card list through the menu command into a PDF file and checks the text read back from
// it. The three cards differ in what they fill in: one has a company and a full address, one only
// a name and an e-mail address, one only a company. A test queues the answer to the print dialog
// before it calls printList, which queues the choice of order and triggers the command; without
// that answer the print dialog counts as cancelled.
class PrintListTest : public WindowTest {
protected:
    void SetUp() override
    {
        CardRow zoe = cardRow(1, "Zoe", "Adams", "Acme Ltd");
        zoe.tel = "555-0101";
        zoe.address = "1 High Street";
        zoe.city = "Oslo";
        zoe.postalCode = "A1B 2C3";
        zoe.country = "Norway";
        CardRow bob = cardRow(2, "Bob", "Young");
        bob.tel = "bob@example.org";
        CardRow firm = cardRow(3, "", "", "Mill & Sons");
        tables.addCards({zoe, bob, firm});
        openWindow();
        platform.clearRecords();
        // Only the path is set here; the cancel test relies on no file being there yet.
        pdf = tables.dir + "/list.pdf";
    }
    // 101 orders by surname and 102 by first name.
    void printList(int orderControl)
    {
        platform.scriptNextModal([orderControl](wk::Dialog& d) {
            d.setChecked(orderControl, true);
            d.closeWith(wk::idOk);
        });
        auto* action = window->findChild<QAction*>(QStringLiteral("cmd%1").arg(TCardsWindow::cmFilePrintList));
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
    std::string pdf;
};

TEST_F(PrintListTest, ListsEveryCardWithItsDefaultEntryAndAddressInTheChosenOrder)
{
    platform.answerNextPrint(pdf);
    printList(102);   // by first name
    ASSERT_EQ(platform.modalRuns, std::vector<std::string>{"PRINTLIST_DLG"});
    EXPECT_TRUE(platform.boxes.empty());
    const std::string text = pdfText(pdf);
    // Postal code and country are expected on one line, joined by a comma.
    for (const char* piece : {"Zoe Adams", "Acme Ltd", "555-0101", "1 High Street", "Oslo", "A1B 2C3, Norway",
                              "Bob Young", "bob@example.org", "Mill & Sons", "Page 1"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << " in\n" << text;
    // "Mill & Sons" has no first name and comes first, then Bob, then Zoe.
    EXPECT_LT(text.find("Mill & Sons"), text.find("Bob Young"));
    EXPECT_LT(text.find("Bob Young"), text.find("Zoe Adams"));
    ASSERT_EQ(platform.progressRuns.size(), 1u);
    // Progress counts cards, so the three cards end at 3.
    EXPECT_EQ(platform.progressRuns[0].done, 3);
    EXPECT_TRUE(timerRunning());
}

TEST_F(PrintListTest, ManyCardsGoOnSeveralPagesNoneSplitOrLost)
{
    std::vector<CardRow> more;
    // Adds 117 cards to the three of SetUp. With 1000 added, the surnames have four digits each
    // and sort as text in number order; a plain "Surname4" would come after "Surname120".
    for (int i = 4; i <= 120; ++i)
        more.push_back(cardRow(i, "Person" + std::to_string(i), "Surname" + std::to_string(1000 + i)));
    tables.addCards(more);
    platform.answerNextPrint(pdf);
    printList(101);   // by surname
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Page 2"), std::string::npos);
    // Looks for the full name on one line, so "Person4" cannot be found by way of "Person40".
    for (int i = 4; i <= 120; ++i)
        EXPECT_NE(text.find("Person" + std::to_string(i) + " Surname" + std::to_string(1000 + i)), std::string::npos)
            << i;
    EXPECT_LT(text.find("Surname1004"), text.find("Surname1120"));
}

TEST_F(PrintListTest, CancelAnywhereLeavesNoFile)
{
    printList(101);   // the print dialog cancelled
    EXPECT_EQ(platform.printCalls.size(), 1u);
    platform.answerNextPrint(pdf);
    // Stops at the second of three cards, when printing has already begun.
    platform.cancelNextProgressAt(2);
    printList(101);   // stopped while printing
    EXPECT_TRUE(platform.progressRuns.at(0).cancelled);
    platform.scriptNextModal({});   // the order dialog cancelled: no print dialog
    window->CmPrintCardList();
    // The count stays at 2, because the cancelled order dialog never got as far as the print
    // dialog.
    EXPECT_EQ(platform.printCalls.size(), 2u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(PrintListTest, AnEmptyOrMissingTableIsToldNotPrinted)
{
    execSql(tables.cardsPath, "DELETE FROM CARDS");
    platform.answerNextPrint(pdf);
    printList(101);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "There are no cards to print.");
    // Now the telephone file itself is missing, and the box must name it.
    std::remove(tables.telPath.c_str());
    printList(101);
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_NE(platform.boxes[1].text.find("TEL.DB"), std::string::npos) << platform.boxes[1].text;
    // The answer queued above is never used: both failures come before the print dialog.
    EXPECT_TRUE(platform.printCalls.empty());
}

}  // namespace

// Import..., Export... and dropped files, through the File menu, the file dialogs, the
// progress bar and the import's report, on real tables.
#include "tests/mainwin/windowfixture.h"

#include "winkit/dialog.h"
#include "winkit/listbox.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <cstdio>
#include <fstream>

namespace {

// Runs import and export on real tables, from the File menu or by dropping files on the window,
// and compares the stored rows, the report and the written files. Helpers queue the answers to the
// dialogs first and trigger the command second, since the dialogs take their answers in the order
// they were queued. A dropped file is imported only after the drop event is over, so those tests
// wait for the dialog to appear. The second fixture adds the dialog in which the user gives the
// columns of a CSV file their fields.
void writeFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the line ends as given, and the temporary stream closes with the
    // statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Both ends are included: 7 to 8 gives two cards. FN says only "Person" and so differs from the
// name in N, which is why an import reports one value moved to Notes for each of these cards.
std::string vcards(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i)
        s += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Surname" + std::to_string(i) + ";Person;;;\r\nFN:Person\r\n"
             "TEL;TYPE=CELL:555-" + std::to_string(i) + "\r\nEND:VCARD\r\n";
    return s;
}

// Puts the cards and the telephone rows into one string for comparing two sets of tables. The card
// numbers are part of it, so an import must number the cards alike as well.
std::string everything(const TableDir& dir)
{
    std::string s;
    for (const CardRow& c : dir.cards())
        s += std::to_string(c.cardNo) + "|" + c.firstName + "|" + c.surname + "|" + c.company + "|" + c.tel + "|"
             + c.address + "|" + c.city + "|" + c.province + "|" + c.postalCode + "|" + c.country + "|" + c.notes
             + "|" + c.title + "\n";
    return s + dir.telsText();
}

class TransferTest : public WindowTest {
protected:
    void menu(int id)
    {
        auto* action = window->findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    // The report dialog is read, and left with OK.
    void expectReport()
    {
        // 101 holds the summary and 102 the details; both are copied before the dialog closes.
        platform.scriptNextModal([this](wk::Dialog& d) {
            summary = d.controlText(101);
            report = d.controlText(102);
            d.closeWith(wk::idOk);
        });
    }
    // Meant for imports that reach their report. The cancelled ones call menu themselves, so that
    // no scripted answer is left waiting for a later dialog.
    void importThroughMenu(const std::vector<std::string>& files)
    {
        platform.answerNextFileDialog(files);
        expectReport();
        menu(TCardsWindow::cmFileImport);
    }
    // The dialog for the format comes first, then the one for the file name. Controls 101 to 104
    // choose the format.
    void exportThroughMenu(int formatControl, const std::string& file)
    {
        platform.scriptNextModal([formatControl](wk::Dialog& d) {
            d.setChecked(formatControl, true);
            d.closeWith(wk::idOk);
        });
        platform.answerNextFileDialog(file);
        menu(TCardsWindow::cmFileExport);
    }
    std::string summary, report;
};

TEST_F(TransferTest, ExportThenImportGivesTheSameCardsInEveryFormat)
{
    // The semicolon in the company and the line break in the notes are characters that the file
    // formats use as separators, so they come back whole only if they are escaped or quoted.
    CardRow anna = cardRow(1, "Anna", "Smith", "Acme; Ltd");
    anna.tel = "Anna@example.org";   // the store raises the first letter of every text
    anna.address = "1 High Street";
    anna.city = "Oslo";
    anna.postalCode = "A1B 2C3";
    anna.country = "Norway";
    anna.notes = "Two\nlines";
    anna.title = "Dr.";
    CardRow bob = cardRow(2, "Bob", "Young");
    bob.tel = "555-0102";
    tables.addCards({anna, bob});
    // The rows marked true are the default entries and agree with the tel field of their cards.
    // Two rows for Anna and one for Bob make the 3 entries of the message.
    tables.addTels({telRow(1, 1, "555-0101", "v", "Home"), telRow(2, 1, "anna@example.org", "e", "Work", true),
                    telRow(1, 2, "555-0102", "f", "Fax", true)});
    const struct {
        int control;
        const char* name;
    } formats[] = {{101, "x.vcf"}, {102, "x3.vcf"}, {103, "x21.vcf"}, {104, "x.csv"}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        openWindow();
        const std::string file = tables.dir + "/" + format.name;
        exportThroughMenu(format.control, file);
        ASSERT_FALSE(platform.boxes.empty());
        EXPECT_EQ(platform.boxes.back().text, "Exported 2 cards with 3 entries to " + file + ".");

        // The import goes into new, empty tables, where numbering starts at 1 again and so can
        // match the source.
        TableDir target;
        // The assignment builds the window on the target before it destroys the one on the source.
        window = std::make_unique<TCardsWindow>(CardFile(target.cardsPath));
        window->showModeless();   // "Table is empty"
        importThroughMenu({file});
        EXPECT_EQ(summary, "Imported 2 cards with 3 telephone entries.");
        EXPECT_EQ(everything(target), everything(tables));
        // The window sees them at once, as a refresh tick would.
        EXPECT_EQ(text(TCardsWindow::idTotalCards), "2");
        EXPECT_EQ(text(TCardsWindow::idFirstName), "Anna");
        EXPECT_TRUE(timerRunning());
        // The window has to go before target, whose tables it uses, ends with this pass.
        window.reset();
    }
}

TEST_F(TransferTest, ImportCancelledWritesNothing)
{
    tables.addCards({cardRow(1, "Anna", "Smith")});
    openWindow();
    const std::string before = everything(tables);
    // Cancelled before its first batch went in.
    const std::string file = tables.dir + "/many.vcf";
    writeFile(file, vcards(1, 10050));
    platform.answerNextFileDialog(file);
    platform.cancelNextProgressAt(500);
    // Clears only what was recorded; the answers queued just above stay in force.
    platform.clearRecords();
    menu(TCardsWindow::cmFileImport);
    ASSERT_EQ(platform.progressRuns.size(), 1u);
    EXPECT_TRUE(platform.progressRuns[0].cancelled);
    // The run must have ended short of the total, not finished and then been called cancelled.
    EXPECT_LT(platform.progressRuns[0].done, platform.progressRuns[0].total);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "The import was cancelled; no card was imported.");
    EXPECT_TRUE(platform.modalRuns.empty());   // no report
    EXPECT_EQ(everything(tables), before);
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "1");
    EXPECT_TRUE(timerRunning());
    // Nothing is left locked or half begun: the same file goes in whole afterwards.
    importThroughMenu({file});
    // Each of the 10050 cards brings one telephone entry and one FN value for the notes; with
    // Anna's card the table then holds 10051.
    EXPECT_EQ(summary, "Imported 10050 cards with 10050 telephone entries: 10050 values moved to Notes.");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "10051");
}

// Cancelled late, after several batches' worth of cards went into the tables: the
// files are as they were, byte for byte, and another program never saw any of them.
TEST_F(TransferTest, ImportCancelledLateWritesNothing)
{
    tables.addCards({cardRow(1, "Anna", "Smith")});
    tables.addTels({telRow(1, 1, "555-0101", "v", "", true)});
    openWindow();
    // Taken with the window already open, so that only the import can account for a difference.
    const std::string cardsBefore = fileBytes(tables.cardsPath), telBefore = fileBytes(tables.telPath);
    const std::string file = tables.dir + "/many.vcf";
    writeFile(file, vcards(1, 10050));
    platform.answerNextFileDialog(file);
    std::string seenMeanwhile;
    // Starts at -1, so the later check for 0 fails if the callback never ran.
    int toolStatus = -1;
    bool written = false;
    // Stops 10 cards before the end of 10050. The callback looks at the tables while the import is
    // still under way.
    platform.cancelNextProgressAt(10040, [&] {
        // SQLite keeps a rollback journal beside the database during a write transaction, so its
        // presence shows that writing had begun.
        written = QFile::exists(QString::fromStdString(tables.cardsPath + "-journal"));
        toolStatus = sqlite3Tool(tables.cardsPath, "SELECT count(*) FROM CARDS;", &seenMeanwhile);
    });
    platform.clearRecords();
    menu(TCardsWindow::cmFileImport);
    ASSERT_EQ(platform.progressRuns.size(), 1u);
    EXPECT_TRUE(platform.progressRuns[0].cancelled);
    EXPECT_TRUE(written);   // batches had gone into the file, uncommitted
    EXPECT_EQ(toolStatus, 0) << seenMeanwhile;
    // The tool, a separate process, must count only Anna's card: the imported rows are not
    // committed.
    EXPECT_EQ(seenMeanwhile, "1\n");
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "The import was cancelled; no card was imported.");
    EXPECT_TRUE(platform.modalRuns.empty());   // no report
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary files.
    EXPECT_TRUE(fileBytes(tables.cardsPath) == cardsBefore);
    EXPECT_TRUE(fileBytes(tables.telPath) == telBefore);
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "1");
    EXPECT_TRUE(timerRunning());
}

TEST_F(TransferTest, TheReportTellsWhatWasCutAndPassedOverAndCanBeSaved)
{
    tables.addCards({cardRow(1, "Anna", "Smith")});
    openWindow();
    const std::string file = tables.dir + "/cards.vcf";
    // The first card's surname of 40 letters is too long for its field and goes to Notes; the
    // second has nothing but a note and is refused.
    writeFile(file, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + std::string(40, 'L') + ";Long;;;\r\nTEL:555-1\r\n"
                    "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:nothing else\r\nEND:VCARD\r\n");
    const std::string saved = tables.dir + "/report.txt";
    // The first answer serves the import's file dialog, the second the save dialog that button 103
    // opens from the report. The file missing.csv is never written, so it is the one that could
    // not be read.
    platform.answerNextFileDialog(std::vector<std::string>{file, tables.dir + "/missing.csv"});
    platform.answerNextFileDialog(saved);
    platform.scriptNextModal([this](wk::Dialog& d) {
        summary = d.controlText(101);
        report = d.controlText(102);
        QTest::mouseClick(d.controlAs<QAbstractButton>(103), Qt::LeftButton);
        d.closeWith(wk::idOk);
    });
    menu(TCardsWindow::cmFileImport);
    EXPECT_EQ(summary, "Imported 1 card with 1 telephone entry: 1 value moved to Notes, 1 of 2 cards refused, 1 file "
                       "could not be read.");
    for (const std::string& piece : {"Card 2 \"Long " + std::string(40, 'L') + "\" (" + file + ":1):", file + ":6, not imported:",
                                      std::string("missing.csv")})
        EXPECT_NE(report.find(piece), std::string::npos) << piece << " in\n" << report;
    // The saved report is the summary, a blank line and the details.
    EXPECT_EQ(fileBytes(saved), summary + "\n\n" + report);
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "2");
    ASSERT_EQ(tables.cards().size(), 2u);
    EXPECT_EQ(tables.cards()[1].firstName, "Long");
}

// Rows another program stored against the tables' rules are written mended or left
// out, and the box names them.
TEST_F(TransferTest, ExportTellsWhichRowsItMendedOrLeftOut)
{
    tables.addCards({cardRow(1, "Anna")});
    tables.addTels({telRow(1, 1, "555-0101", "v", "", true)});
    ASSERT_EQ(sqlite3Tool(tables.cardsPath, "PRAGMA ignore_check_constraints = 1; INSERT INTO CARDS (CardNo, "
                                            "FirstName, Surname) VALUES (2, 'Bob', x'00FF'), ('x', 'Text', NULL);"),
              0);
    openWindow();
    const std::string file = tables.dir + "/x.vcf";
    exportThroughMenu(101, file);
    ASSERT_FALSE(platform.boxes.empty());
    // Anna and the mended Bob make the 2 cards; the row numbered "x" cannot be mended and is left
    // out.
    EXPECT_EQ(platform.boxes.back().text,
              "Exported 2 cards with 1 entry to " + file + ".\n\n1 row was mended and 1 row left out:\n" +
                  tables.cardsPath + ": card 2: mended: Surname: binary data, not text: left blank\n" +
                  tables.cardsPath + ": card \"x\": left out: card number: not a whole number");
    EXPECT_EQ(platform.boxes.back().icon, wk::Icon::exclamation);
}

TEST_F(TransferTest, AFailedImportOrExportSaysWhyAndChangesNothing)
{
    tables.addCards({cardRow(1, "Anna", "Smith")});
    openWindow();
    const std::string file = tables.dir + "/one.vcf";
    writeFile(file, vcards(1, 1));
    writeFile(tables.dir + "/old.csv", "earlier");
    // Without the telephone file neither command can do its work, and the import must not write
    // the cards alone.
    std::remove(tables.telPath.c_str());
    importThroughMenu({file});
    // rfind from position 0 finds the text only at the very start, so this checks a prefix. A
    // failed import speaks through its report, a failed export through a box.
    EXPECT_EQ(summary.rfind("Nothing was imported: ", 0), 0u) << summary;
    EXPECT_NE(summary.find("TEL.DB"), std::string::npos) << summary;
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith");
    platform.clearRecords();
    exportThroughMenu(104, tables.dir + "/old.csv");
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text.rfind("Nothing was exported.\n", 0), 0u) << platform.boxes[0].text;
    EXPECT_EQ(fileBytes(tables.dir + "/old.csv"), "earlier");
}

TEST_F(TransferTest, ExportCancelledLeavesTheEarlierFile)
{
    tables.addCards({cardRow(1, "Anna", "Smith"), cardRow(2, "Bob", "Young")});
    openWindow();
    const std::string file = tables.dir + "/out.vcf";
    writeFile(file, "earlier");
    platform.cancelNextProgressAt(2);
    platform.clearRecords();
    exportThroughMenu(101, file);
    EXPECT_TRUE(platform.progressRuns.at(0).cancelled);
    // Unlike a cancelled import, a cancelled export says nothing.
    EXPECT_TRUE(platform.boxes.empty());
    // The earlier file must still be whole, though the export had begun when it was stopped.
    EXPECT_EQ(fileBytes(file), "earlier");
}

TEST_F(TransferTest, DroppedCardFilesAreImportedOthersRefused)
{
    openWindow();   // "Table is empty"
    // The ending in capitals must be recognised as well.
    const std::string vcf = tables.dir + "/Dropped.VCF";
    writeFile(vcf, vcards(7, 8));
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QString::fromStdString(tables.dir + "/notes.txt"))});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData cards;
    // One card file among the dropped files is enough for the drop to be accepted; the text file
    // is then left out of the import.
    cards.setUrls({QUrl::fromLocalFile(QString::fromStdString(vcf)),
                   QUrl::fromLocalFile(QString::fromStdString(tables.dir + "/notes.txt"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &cards, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &cards, Qt::LeftButton, Qt::NoModifier);
    expectReport();
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Turns the event loop until the report has been shown, because the import has not run yet
    // when sendEvent returns.
    QTRY_COMPARE(platform.modalRuns.size(), 1u);
    EXPECT_EQ(summary, "Imported 2 cards with 2 telephone entries: 2 values moved to Notes.");   // FN "Person"
    // The cards are numbered from 1 by the table; 7 and 8 appear only in the surnames.
    EXPECT_EQ(tables.cardsText(), "1 Person Surname7 | 2 Person Surname8");
    EXPECT_EQ(text(TCardsWindow::idSurname), "Surname7");
}

// The column step: a CSV file whose columns Ringlore does not know. The user sees its
// first rows, picks what the guess did not give (numbers and addresses are guessed), and
// the cards go in as picked.
class ColumnStepTest : public TransferTest {
protected:
    // Picks field (an index of the field list, 0 passed over) for column, as a click on
    // the column's line and a choice from the list would.
    static void pick(wk::Dialog& d, int column, const char* label)
    {
        auto* columns = d.listBox(103);
        // Item views take mouse events on their viewport, and visualItemRect gives its rectangle
        // in the viewport's coordinates.
        QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier,
                          columns->visualItemRect(columns->item(column)).center());
        // The field list acts on the selected column, so the selection must be right before a
        // field is chosen.
        ASSERT_EQ(d.selectedIndex(103), column);
        auto* fields = d.controlAs<QComboBox>(104);
        // The field is looked up by its label, which keeps the test independent of the list's
        // order; findText gives -1 for an unknown label.
        const int index = fields->findText(QString::fromUtf8(label));
        ASSERT_GE(index, 0) << label;
        fields->setCurrentIndex(index);
    }
    void dropFile(const std::string& path)
    {
        // This data lives only until the function returns, so the window has to take the paths out
        // of it during the events.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
    }
    std::vector<std::string> rows, columns;
};

TEST_F(ColumnStepTest, AHeaderlessCsvGoesInAsTheColumnsWerePicked)
{
    tables.addCards({cardRow(1, "Anna", "Smith")});
    openWindow();
    const std::string file = tables.dir + "/phone.csv";
    // Carla has no e-mail address, so the two rows give three entries: two telephone numbers and
    // one address.
    writeFile(file, "Bob,Young,555-0102,bob@example.org,x\r\nCarla,Diaz,+34 91 555 0103,,y\r\n");
    platform.answerNextFileDialog(file);
    platform.scriptNextModal([this](wk::Dialog& d) {
        EXPECT_EQ(d.resourceName(), "COLUMNS_DLG");
        for (int i = 0; i < d.listBox(102)->count(); ++i)
            rows.push_back(d.listBox(102)->itemText(i));
        pick(d, 0, "First Name");
        pick(d, 1, "Surname");
        // Read after the picks, so the list shows the chosen fields for columns 1 and 2 and the
        // guessed ones for 3 and 4.
        for (int i = 0; i < d.listBox(103)->count(); ++i)
            columns.push_back(d.listBox(103)->itemText(i));
        QTest::mouseClick(d.controlAs<QAbstractButton>(1), Qt::LeftButton);
    });
    // Queued second, because the report follows the column dialog.
    expectReport();
    menu(TCardsWindow::cmFileImport);
    EXPECT_EQ(rows, (std::vector<std::string>{"Bob | Young | 555-0102 | bob@example.org | x",
                                              "Carla | Diaz | +34 91 555 0103 |  | y"}));
    // Each line shows sample values from the rows and skips empty ones, as in column 4.
    EXPECT_EQ(columns, (std::vector<std::string>{"Column 1: First Name  (Bob / Carla)",
                                                 "Column 2: Surname  (Young / Diaz)",
                                                 "Column 3: Telephone  (555-0102 / +34 91 555 0103)",
                                                 "Column 4: E-Mail  (bob@example.org)",
                                                 "Column 5: (passed over)  (x / y)"}));
    EXPECT_EQ(summary, "Imported 2 cards with 3 telephone entries.");
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith | 2 Bob Young | 3 Carla Diaz");
    // Rows come in order of entry number, then card. Each card's first entry is its default, so
    // Bob's number has Y and his address N.
    EXPECT_EQ(tables.telsText(), "1/2 555-0102 v  Y | 1/3 +34 91 555 0103 v  Y | 2/2 bob@example.org e  N");
    EXPECT_EQ(text(TCardsWindow::idTotalCards), "3");
}

// A header of names Ringlore does not know is shown as the first row, and passed over
// once the columns are picked; a map that gives no field keeps the dialog open.
TEST_F(ColumnStepTest, UnknownHeaderNamesArePassedOverAndAMapNeedsAField)
{
    openWindow();   // "Table is empty"
    const std::string file = tables.dir + "/export.csv";
    // Semicolons separate the columns here, where the other CSV files of these tests use commas.
    writeFile(file, "Vorname;Nachname;Telefon\nEva;Berg;030 1234567\n");
    platform.answerNextFileDialog(file);
    platform.clearRecords();
    platform.scriptNextModal([this](wk::Dialog& d) {
        rows.push_back(d.listBox(102)->itemText(0));
        pick(d, 2, "(passed over)");   // the guessed number too: nothing is picked
        QTest::mouseClick(d.controlAs<QAbstractButton>(1), Qt::LeftButton);
        // The first press of OK must be refused with a box and leave the dialog running, so the
        // picks below can still be made.
        EXPECT_FALSE(d.hasEnded());
        pick(d, 0, "First Name");
        pick(d, 1, "Surname");
        pick(d, 2, "Mobile");
        QTest::mouseClick(d.controlAs<QAbstractButton>(1), Qt::LeftButton);
    });
    expectReport();
    menu(TCardsWindow::cmFileImport);
    EXPECT_EQ(rows, std::vector<std::string>{"Vorname | Nachname | Telefon"});
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Choose the field of at least one column.");
    EXPECT_EQ(platform.boxes[0].ownerResource, "COLUMNS_DLG");
    EXPECT_EQ(summary, "Imported 1 card with 1 telephone entry.");
    EXPECT_EQ(tables.cardsText(), "1 Eva Berg");
    // Picking "Mobile" stores a voice entry described as "Mobile", while a plain "Telephone"
    // column leaves the description empty.
    EXPECT_EQ(tables.telsText(), "1/1 030 1234567 v Mobile Y");
}

// Cancel in the column step, of a dropped file: nothing is read in, nothing written.
TEST_F(ColumnStepTest, CancelInTheColumnStepWritesNothing)
{
    tables.addCards({cardRow(1, "Anna", "Smith")});
    openWindow();
    const std::string csv = tables.dir + "/phone.csv", vcf = tables.dir + "/phone.vcf";
    writeFile(csv, "Bob,Young,555-0102\n");
    platform.scriptNextModal([](wk::Dialog& d) { d.closeWith(wk::idCancel); });
    platform.clearRecords();
    dropFile(csv);
    QTRY_COMPARE(platform.modalRuns.size(), 1u);   // the import runs once the drop is over
    EXPECT_EQ(platform.modalRuns[0], "COLUMNS_DLG");
    // The cancel comes before any reading, so no progress bar is shown.
    EXPECT_TRUE(platform.progressRuns.empty());
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith");
    EXPECT_EQ(tables.telsText(), "");
    // A CSV with a header Ringlore knows, and a vCard, need no step.
    writeFile(csv, "First Name,Last Name\nBob,Young\n");
    writeFile(vcf, vcards(1, 1));
    platform.clearRecords();
    importThroughMenu({csv, vcf});
    // The report is the only dialog; the column dialog would be listed before it.
    EXPECT_EQ(platform.modalRuns, std::vector<std::string>{"IMPORTREPORT_DLG"});
    // The files go in by their order in the list, so the card from the CSV gets number 2 and the
    // vCard's number 3.
    EXPECT_EQ(tables.cardsText(), "1 Anna Smith | 2 Bob Young | 3 Person Surname1");
}

}  // namespace

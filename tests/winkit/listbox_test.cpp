// The list box: sorted insertion, item data, lines with tabs.
#include "winkitfixture.h"

#include "winkit/listbox.h"
#include "winkit/tabdelegate.h"
#include "winkit/tabstatic.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

namespace {

using ListBoxTest = WinkitTest;

// Reads the lines back in index order, so that one comparison covers their number, text and order.
std::vector<std::string> lines(const wk::ListBox& box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box.count(); ++i)
        out.push_back(box.itemText(i));
    return out;
}

TEST_F(ListBoxTest, SortedListKeepsCaseInsensitiveOrderAndData)
{
    wk::ListBox box(nullptr, true);
    // The result is the index where the line landed at that moment. The next line, Adams, also
    // gets 0 and pushes smith down to 1.
    EXPECT_EQ(box.addString("smith\t3", 3), 0);
    EXPECT_EQ(box.addString("Adams\t7", 7), 0);
    EXPECT_EQ(box.addString("SMITH\t3", 1), 2);   // after the line equal but for case
    // The list is now Adams, smith 3, SMITH 3. Without regard to case this line differs from those
    // two only after the tab, where 1 comes before 3, so it takes index 1 and moves both down.
    EXPECT_EQ(box.addString("Smith\t1", 4), 1);
    EXPECT_EQ(box.addString("Ölund\t9", 9), 4);
    EXPECT_EQ(lines(box),
              (std::vector<std::string>{"Adams\t7", "Smith\t1", "smith\t3", "SMITH\t3", "Ölund\t9"}));
    // Item data travels with its line: smith was added first with data 3 and has since moved from
    // index 0 to 2.
    EXPECT_EQ(box.itemData(2), 3);
    EXPECT_EQ(box.itemData(3), 1);
    // An index outside the list gives 0 or an empty text, not a failure.
    EXPECT_EQ(box.itemData(99), 0);
    EXPECT_EQ(box.itemText(-1), "");
    EXPECT_EQ(box.selIndex(), -1);
    box.setSelIndex(2);
    EXPECT_EQ(box.selIndex(), 2);
    // Removing a line above the selection lowers the selected index from 2 to 1, so the same line
    // stays selected.
    box.deleteString(0);
    EXPECT_EQ(box.selIndex(), 1);
    EXPECT_EQ(box.itemText(1), "smith\t3");
    box.setSelIndex(-1);
    EXPECT_EQ(box.selIndex(), -1);
    box.clearList();
    EXPECT_EQ(box.count(), 0);
}

TEST_F(ListBoxTest, UnsortedListAddsAtTheEndAndInsertsWhereAsked)
{
    wk::ListBox box;
    box.addString("b");
    box.addString("a", 5);
    // An index of 0 puts the line in front, giving c, b, a; -1 then appends, at index 3.
    EXPECT_EQ(box.insertString("c", 0, 8), 0);
    EXPECT_EQ(box.insertString("d", -1), 3);
    EXPECT_EQ(lines(box), (std::vector<std::string>{"c", "b", "a", "d"}));
    EXPECT_EQ(box.itemData(0), 8);
    // The data of a was stored at index 1 and moved to 2 when c was inserted in front.
    EXPECT_EQ(box.itemData(2), 5);
}

TEST_F(ListBoxTest, EntryLinesLineUpInColumns)
{
    // Lines as the telephone lists build them: kind, description and number columns.
    const QString lines[] = {
        QString("Voice \tHome            \t555-0100                 "),
        QString("E-Mail\tWWWWWWWWWW      \tmm@example.org           "),
        QString("Fax   \tSummer Cottage  \t555-0134                 "),
    };
    // The box only supplies the font; the lines are laid out by hand below with the tab stops for
    // a width of 400.
    wk::ListBox box;
    const QFont font = box.font();
    const auto stops = wk::TabDelegate::tabPositions(font, 400);
    std::vector<qreal> numberColumn;
    for (const QString& line : lines) {
        QTextLayout layout(line, font);
        QTextOption option;
        QList<QTextOption::Tab> tabs;
        for (qreal s : stops)
            tabs << QTextOption::Tab(s, QTextOption::LeftTab);
        option.setTabs(tabs);
        layout.setTextOption(option);
        // Lines can be created only between beginLayout and endLayout; the position is read once
        // the layout is complete.
        layout.beginLayout();
        QTextLine l = layout.createLine();
        layout.endLayout();
        // The first tab is at index 6 in each line, so a search from 7 finds the second one, and
        // the character after it starts the number.
        numberColumn.push_back(l.cursorToX(line.indexOf('\t', 7) + 1));
    }
    // The descriptions all have 16 characters but differ in width, so the numbers share a position
    // only if the tab stops, not the padding, place them.
    EXPECT_DOUBLE_EQ(numberColumn[0], numberColumn[1]);
    EXPECT_DOUBLE_EQ(numberColumn[0], numberColumn[2]);
}

// First column, from the left, that holds ink darker than the background.
int firstInk(const QImage& image)
{
    // Columns are the outer loop, so the first dark pixel met is in the leftmost column with ink.
    // An image without any gives -1.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

TEST_F(ListBoxTest, StaticTextExpandsTabsToTheListColumns)
{
    // The default line under a list shows a list line: its columns must be the list's.
    wk::TabStatic line;
    // The width must be the one passed to tabPositions, so that both work from the same stops.
    line.resize(400, 20);
    const auto stops = wk::TabDelegate::tabPositions(line.font(), 400);
    line.setText("\tW");
    const int tabbed = firstInk(line.grab().toImage());
    // A glyph's ink need not begin exactly at its stop, so a few pixels either way are allowed.
    EXPECT_GE(tabbed, int(stops[0]) - 1);
    EXPECT_LE(tabbed, int(stops[0]) + 3);
    line.setText("\t\tW");
    const int second = firstInk(line.grab().toImage());
    EXPECT_GE(second, int(stops[1]) - 1);
    EXPECT_LE(second, int(stops[1]) + 3);
    line.setText("W");   // text without tabs is drawn as any static text
    EXPECT_LE(firstInk(line.grab().toImage()), 3);
}

}  // namespace

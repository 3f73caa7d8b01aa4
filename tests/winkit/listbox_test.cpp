// The list box: sorted insertion, item data, lines with tabs.
#include "winkitfixture.h"

#include "winkit/listbox.h"
#include "winkit/tabdelegate.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace {

using ListBoxTest = WinkitTest;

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
    EXPECT_EQ(box.addString("smith\t3", 3), 0);
    EXPECT_EQ(box.addString("Adams\t7", 7), 0);
    EXPECT_EQ(box.addString("SMITH\t3", 1), 2);   // after the line equal but for case
    EXPECT_EQ(box.addString("Smith\t1", 4), 1);
    EXPECT_EQ(box.addString("Ölund\t9", 9), 4);
    EXPECT_EQ(lines(box),
              (std::vector<std::string>{"Adams\t7", "Smith\t1", "smith\t3", "SMITH\t3", "Ölund\t9"}));
    EXPECT_EQ(box.itemData(2), 3);
    EXPECT_EQ(box.itemData(3), 1);
    EXPECT_EQ(box.itemData(99), 0);
    EXPECT_EQ(box.itemText(-1), "");
    EXPECT_EQ(box.selIndex(), -1);
    box.setSelIndex(2);
    EXPECT_EQ(box.selIndex(), 2);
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
    EXPECT_EQ(box.insertString("c", 0, 8), 0);
    EXPECT_EQ(box.insertString("d", -1), 3);
    EXPECT_EQ(lines(box), (std::vector<std::string>{"c", "b", "a", "d"}));
    EXPECT_EQ(box.itemData(0), 8);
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
        layout.beginLayout();
        QTextLine l = layout.createLine();
        layout.endLayout();
        numberColumn.push_back(l.cursorToX(line.indexOf('\t', 7) + 1));
    }
    EXPECT_DOUBLE_EQ(numberColumn[0], numberColumn[1]);
    EXPECT_DOUBLE_EQ(numberColumn[0], numberColumn[2]);
}

}  // namespace

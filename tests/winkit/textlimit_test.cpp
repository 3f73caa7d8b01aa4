// Edits hold their limit in characters whatever brings the text in: typing, pasting,
// an assistive tool or the program.
#include "winkitfixture.h"

#include "winkit/dialog.h"
#include "winkit/textlimit.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using wk::Dialog;

namespace {

using TextLimitTest = WinkitTest;

// One character outside the basic plane: two UTF-16 units.
const QString phone = QString::fromUtf8("\xF0\x9F\x93\x9E");

// The count is in repeats of s, not in UTF-16 units: two of the phone character make a string of
// size 4.
QString times(const QString& s, int n) { return s.repeated(n); }

// The routes by which text can reach an edit; put carries out each of them.
enum class Way { typed, pasted, accessibleValue, accessibleReplace, accessibleInsert, program };

// Reads either kind of edit; w must be a QLineEdit or a QPlainTextEdit.
QString textOf(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
}

// Places the cursor in either kind of edit. Positions count UTF-16 units, and a negative one means
// the end of the text.
void setCursorAt(QWidget* w, int position)
{
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setCursorPosition(position < 0 ? line->text().size() : position);
        return;
    }
    auto* multi = qobject_cast<QPlainTextEdit*>(w);
    QTextCursor c = multi->textCursor();
    // A line break counts as one position both in the plain text and in the document, so the
    // text's size is also the last cursor position.
    c.setPosition(position < 0 ? multi->toPlainText().size() : position);
    multi->setTextCursor(c);
}

// Brings text into control id by the chosen way. It returns nothing because the fatal assertions
// need a void function; a failed one ends this helper, not the calling test.
void put(Dialog& d, int id, Way way, const QString& text)
{
    QWidget* w = d.control(id);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(iface, nullptr);
    switch (way) {
    case Way::typed:
        for (int i = 0; i < text.size(); ++i) {
            // A character outside the basic plane is sent as one key press carrying both of its
            // units; sending the halves apart would test a different input. The index then skips
            // the second unit.
            const int n = text[i].isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
            QApplication::sendEvent(w, &press);
            i += n - 1;
        }
        break;
    case Way::pasted:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::accessibleValue:
        iface->setText(QAccessible::Value, text);
        break;
    case Way::accessibleReplace:
        ASSERT_NE(iface->editableTextInterface(), nullptr);
        // The range covers the whole present text, so the new text takes its place entirely.
        iface->editableTextInterface()->replaceText(0, textOf(w).size(), text);
        break;
    case Way::accessibleInsert:
        ASSERT_NE(iface->editableTextInterface(), nullptr);
        // Inserts at the end of the text, wherever the cursor stands.
        iface->editableTextInterface()->insertText(textOf(w).size(), text);
        break;
    case Way::program:
        d.setControlText(id, text.toStdString());
        break;
    }
}

// One row of the table: the state of the edit beforehand, the way text comes in, and what must be
// left. The cursor matters for typing and pasting; the assistive tool's ways give their own
// positions or replace everything.
struct LimitCase {
    const char* what;
    int id;           // 101: one line, limit 25; 102: several lines, limit 10
    QString start;    // set before, within the limit
    int cursor;       // where the cursor stands (-1 at the end)
    Way way;
    QString text;
    QString expected;
};

TEST_F(TextLimitTest, EveryWayInKeepsTheLimitAndNoHalfCharacter)
{
    const QString a20 = times("a", 20);
    // The limit counts characters, not units. After 23 letters there is room for two phone
    // characters, which makes 27 units in all. A line break counts too: 12345, the break and 6789
    // make 10. When text goes in the middle, the new text is cut and the old tail stays: 20
    // letters leave room for 5 of the 8 X.
    const LimitCase cases[] = {
        {"typing stops at the limit", 101, times("a", 24), -1, Way::typed, "bc", times("a", 24) + "b"},
        {"a long paste is cut to fit", 101, "", -1, Way::pasted, times("x", 40), times("x", 25)},
        {"a paste inside keeps the text after it", 101, a20, 5, Way::pasted, "XXXXXXXX",
         times("a", 5) + "XXXXX" + times("a", 15)},
        {"a paste cut between characters, not units", 101, times("a", 23), -1, Way::pasted,
         times(phone, 3), times("a", 23) + times(phone, 2)},
        {"an assistive tool's value", 101, "", -1, Way::accessibleValue, times("x", 35), times("x", 25)},
        {"an assistive tool's value of wide characters", 101, "", -1, Way::accessibleValue,
         times(phone, 30), times(phone, 25)},
        {"an assistive tool's replacement", 101, "abc", -1, Way::accessibleReplace, times("y", 40),
         times("y", 25)},
        {"an assistive tool's insertion", 101, a20, -1, Way::accessibleInsert, times("b", 10),
         a20 + times("b", 5)},
        {"the program's text", 101, "", -1, Way::program, times("p", 30), times("p", 25)},
        {"several lines: typing", 102, "abcd\nefg", -1, Way::typed, "hijk", "abcd\nefghi"},
        {"several lines: a long paste", 102, "", -1, Way::pasted, times("x", 15), times("x", 10)},
        {"several lines: an assistive tool's value", 102, "", -1, Way::accessibleValue,
         "12345\n67890\nabc", "12345\n6789"},
        {"several lines: wide characters", 102, "", -1, Way::accessibleValue, times(phone, 12),
         times(phone, 10)},
        {"several lines: an assistive tool's replacement", 102, "abc", -1, Way::accessibleReplace,
         times("y", 40), times("y", 10)},
        {"several lines: an assistive tool's insertion", 102, "abcdefgh", -1, Way::accessibleInsert,
         "XYZ", "abcdefghXY"},
        {"several lines: the program's text", 102, "", -1, Way::program, times("p", 30), times("p", 10)},
    };
    for (const LimitCase& c : cases) {
        // Names the case in a failure, since all the cases share the same check.
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so that no text or cursor position carries over from the one
        // before.
        Dialog d(nullptr, "WKTEST_DLG");
        d.show();
        // The starting text also comes in by the program's way, so it has to be within the limit
        // or it would be cut before the case begins.
        d.setControlText(c.id, c.start.toStdString());
        // The cursor is placed after the text is set, because its position refers to that text.
        setCursorAt(d.control(c.id), c.cursor);
        d.control(c.id)->setFocus();
        put(d, c.id, c.way, c.text);
        EXPECT_EQ(textOf(d.control(c.id)).toStdString(), c.expected.toStdString());
        d.hide();
    }
}

TEST_F(TextLimitTest, ACutTypedOrPastedLineStillEditsAsUsual)
{
    Dialog d(nullptr, "WKTEST_DLG");
    d.show();
    auto* edit = d.controlAs<QLineEdit>(101);
    edit->setFocus();
    QTest::keyClicks(edit, "abc");
    QGuiApplication::clipboard()->setText(times("x", 40));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Three typed letters leave room for 22 of the 40 pasted.
    EXPECT_EQ(edit->text().toStdString(), "abc" + std::string(22, 'x'));
    // The cursor stands after the last character that went in, so editing goes on from there.
    EXPECT_EQ(edit->cursorPosition(), 25);
    // Full: a typed letter is refused until one is taken away.
    QTest::keyClicks(edit, "z");
    EXPECT_EQ(edit->text().toStdString(), "abc" + std::string(22, 'x'));
    // Backspace takes the last x, leaving 24 characters, so the next z fits and the edit is full
    // again at 25.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "z");
    EXPECT_EQ(edit->text().toStdString(), "abc" + std::string(21, 'x') + "z");
    d.hide();
}

}  // namespace

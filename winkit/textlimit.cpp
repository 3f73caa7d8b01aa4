#include "winkit/textlimit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStringView>
#include <QTextDocument>
#include <QTextCursor>

#include <algorithm>
#include <climits>

namespace wk {

int characterCount(const QString& text)
{
    int n = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

namespace {

// Code units of the first count characters of text.
int unitsOf(const QString& text, int count)
{
    int units = 0;
    for (int n = 0; n < count && units < text.size(); ++n) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size()
                          && text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return units;
}

}  // namespace

QString leftCharacters(const QString& text, int count) { return text.left(unitsOf(text, count)); }

CharLimitValidator::CharLimitValidator(QLineEdit* edit, int limit)
    : QValidator(edit), edit_(edit), limit_(limit), last_(edit->text())
{
    // The edit already holds the new text while it is validated; remember the old one.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { last_ = text; });
}

QValidator::State CharLimitValidator::validate(QString& input, int& pos) const
{
    if (characterCount(input) <= limit_)
        return Acceptable;
    // What came in ends at the cursor, and what follows the cursor is the end of the old
    // text; a whole text set at once has its cursor at the end, so all of it is new.
    int end = pos;
    if (end < 0 || end > input.size() || input.size() - end > last_.size()
        || !last_.endsWith(QStringView(input).mid(end)))
        end = static_cast<int>(input.size());
    int head = 0;
    const int headMax = std::min<int>(end, static_cast<int>(last_.size() - (input.size() - end)));
    while (head < headMax && input[head] == last_[head])
        ++head;
    if (head > 0 && input[head - 1].isHighSurrogate())
        --head;
    if (end > head && end < input.size() && input[end].isLowSurrogate())
        ++end;

    const QString before = input.left(head);
    const QString after = input.mid(end);
    const QString kept = leftCharacters(input.mid(head, end - head),
                                        limit_ - characterCount(before) - characterCount(after));
    QString result = before + kept + after;
    int cursor = static_cast<int>(before.size() + kept.size());
    if (characterCount(result) > limit_) {
        result = leftCharacters(result, limit_);
        cursor = static_cast<int>(result.size());
    }
    // Nothing of a typed change fits: the edit takes the change back, keeping its undo.
    if (result == last_ && edit_->isModified())
        return Invalid;
    input = result;
    pos = std::min(cursor, static_cast<int>(result.size()));
    return Acceptable;
}

void limitLineEdit(QLineEdit* edit, int limit)
{
    if (limit <= 0)
        return;
    edit->setValidator(new CharLimitValidator(edit, limit));
    if (characterCount(edit->text()) > limit)
        edit->setText(leftCharacters(edit->text(), limit));
}

MultiLineEdit::MultiLineEdit(QWidget* parent, int limit, bool wantReturn)
    : QPlainTextEdit(parent), limit_(limit), wantReturn_(wantReturn)
{
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        changeFrom_ = from;
        changeLength_ = added;
    });
    connect(this, &QPlainTextEdit::textChanged, this, &MultiLineEdit::keepToLimit);
}

void MultiLineEdit::keepToLimit()
{
    if (limit_ <= 0 || trimming_)
        return;
    const QString text = toPlainText();
    const int excess = characterCount(text) - limit_;
    if (excess <= 0)
        return;
    // What was there stays; the end of what came in goes. Should the last change not
    // account for the excess, the first characters of the whole text stay.
    const int size = static_cast<int>(text.size());
    const int end = std::clamp(changeFrom_ + changeLength_, 0, size);
    const int from = std::clamp(changeFrom_, 0, end);
    const QString added = text.mid(from, end - from);
    const int addedChars = characterCount(added);
    int cutFrom = unitsOf(text, limit_);
    int cutTo = size;
    if (addedChars >= excess) {
        cutFrom = from + unitsOf(added, addedChars - excess);
        cutTo = end;
    }
    QTextCursor cut(document());
    cut.joinPreviousEditBlock();
    cut.setPosition(cutFrom);
    cut.setPosition(cutTo, QTextCursor::KeepAnchor);
    trimming_ = true;
    cut.removeSelectedText();
    cut.endEditBlock();
    trimming_ = false;
}

int MultiLineEdit::room() const
{
    if (limit_ <= 0)
        return INT_MAX;
    const int selected = characterCount(textCursor().selectedText());
    return limit_ - (characterCount(toPlainText()) - selected);
}

void MultiLineEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (!wantReturn_ || isReadOnly()) && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();   // the dialog presses its default button
        return;
    }
    if (!isReadOnly()) {
        const QString text = enter ? QStringLiteral("\n") : event->text();
        const bool inserts = !text.isEmpty() && (enter || text.at(0).isPrint())
                             && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (inserts && characterCount(text) > room()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MultiLineEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || limit_ <= 0) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    textCursor().insertText(leftCharacters(source->text(), std::max(0, room())));
    ensureCursorVisible();
}

}  // namespace wk

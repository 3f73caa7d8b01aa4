#include "winkit/textlimit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>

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

CharLimitValidator::CharLimitValidator(QLineEdit* edit, int limit)
    : QValidator(edit), edit_(edit), limit_(limit), lastCount_(characterCount(edit->text()))
{
    // The edit already holds the new text while it is validated; remember the old length.
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { lastCount_ = characterCount(text); });
}

QValidator::State CharLimitValidator::validate(QString& input, int&) const
{
    // Text set by the program (which clears the modified mark) is taken as it is.
    if (!edit_->isModified())
        return Acceptable;
    const int now = characterCount(input);
    // Over the limit (a longer text set by the program) only shortening is allowed.
    return now <= limit_ || now < lastCount_ ? Acceptable : Invalid;
}

MultiLineEdit::MultiLineEdit(QWidget* parent, int limit, bool wantReturn)
    : QPlainTextEdit(parent), limit_(limit), wantReturn_(wantReturn)
{
    setTabChangesFocus(true);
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
    QString text = source->text();
    const int keep = std::max(0, room());
    if (characterCount(text) > keep) {
        int units = 0;
        for (int n = 0; n < keep && units < text.size(); ++n)
            units += (text[units].isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
        text.truncate(units);
    }
    textCursor().insertText(text);
    ensureCursorVisible();
}

}  // namespace wk

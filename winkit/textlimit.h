// Text limits of edits counted in characters (code points), not UTF-16 units, so a
// limit of 25 holds 25 characters whatever script they come from.
#pragma once

#include <QPlainTextEdit>
#include <QValidator>

class QLineEdit;

namespace wk {

int characterCount(const QString& text);

// Refuses typing or pasting that would take a line edit past its limit; text set by
// the program is not cut, and a longer text may still be shortened.
class CharLimitValidator : public QValidator {
    Q_OBJECT
public:
    CharLimitValidator(QLineEdit* edit, int limit);
    State validate(QString& input, int& pos) const override;
    int limit() const { return limit_; }

private:
    QLineEdit* edit_;
    int limit_;
    int lastCount_;   // characters of the text before the change being validated
};

// A multi-line edit: Tab moves the focus, Enter starts a new line only when asked to
// (otherwise it reaches the dialog's default button), and typing stops at the limit.
class MultiLineEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    MultiLineEdit(QWidget* parent, int limit, bool wantReturn);
    int limit() const { return limit_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int room() const;   // characters that may still be added in place of the selection
    int limit_;
    bool wantReturn_;
};

}  // namespace wk

// Text limits of edits counted in characters (code points), not UTF-16 units, so a
// limit of 25 holds 25 characters whatever script they come from.
#pragma once

#include <QPlainTextEdit>
#include <QValidator>

class QLineEdit;

namespace wk {

int characterCount(const QString& text);
// The first count characters of text: a character outside the basic plane is never split.
QString leftCharacters(const QString& text, int count);

// Holds a line edit to its limit however the text comes: of typed or pasted text only
// what fits goes in, at the cursor; a whole text set at once (by the program or an
// assistive tool) keeps its first characters.
class CharLimitValidator : public QValidator {
    Q_OBJECT
public:
    CharLimitValidator(QLineEdit* edit, int limit);
    State validate(QString& input, int& pos) const override;
    int limit() const { return limit_; }

private:
    QLineEdit* edit_;
    int limit_;
    QString last_;   // the text before the change being validated
};

// Gives a line edit its limit, cutting what it holds already.
void limitLineEdit(QLineEdit* edit, int limit);

// A multi-line edit: Tab moves the focus, Enter starts a new line only when asked to
// (otherwise it reaches the dialog's default button), and the limit holds however the
// text comes: typing stops at it, and of anything else put in only what fits stays.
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
    void keepToLimit();
    int limit_;
    bool wantReturn_;
    int changeFrom_ = 0;     // where the last change to the text began
    int changeLength_ = 0;   // and how much it put in
    bool trimming_ = false;
};

}  // namespace wk

// A list box of text lines with tab expansion, optional sorting, and a number kept
// with each line (for example the card a line stands for).
#pragma once

#include <QListWidget>

#include <cstdint>
#include <string>

namespace wk {

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr, bool sorted = false);

    bool isSorted() const { return sorted_; }
    // Adds a line: at the end, or at its sorted place (case-insensitive, after equal
    // lines) in a sorted list. Returns its index.
    int addString(const std::string& text, std::int64_t data = 0);
    // Inserts at index (-1: the end), whatever the sorting.
    int insertString(const std::string& text, int index, std::int64_t data = 0);
    void deleteString(int index);
    void clearList();
    int count() const { return QListWidget::count(); }
    // The line as given, tabs included (UTF-8); "" for an index out of range.
    std::string itemText(int index) const;
    std::int64_t itemData(int index) const;
    int selIndex() const;            // -1 when no line is selected
    void setSelIndex(int index);     // -1 removes the selection

signals:
    // The user changed the selection (the calls above change it silently).
    void selChanged();
    // The user double-clicked a line (it is selected by then).
    void dblClicked();
    void focusChanged(bool gained);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool sorted_;
    int quiet_ = 0;   // > 0 while one of the calls above changes the list
};

}  // namespace wk

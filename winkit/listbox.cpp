/*
 * Wraps Qt's list widget so that only changes made outside its own calls are reported as selection
 * changes. Each mutating call holds a Quiet guard, and the constructor's handler drops the
 * widget's selection signal while the count is above zero. A line's number travels in the item
 * itself, so it moves and dies with the line. Adding to a sorted list finds the place first and
 * then goes through the plain insertion.
 */
#include "winkit/listbox.h"

#include "winkit/tabdelegate.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace wk {

namespace {
constexpr int dataRole = Qt::UserRole + 1;

// Counts instead of setting a flag, so guards may nest and signals stay off until the outermost
// one ends, on early returns too.
struct Quiet {
    explicit Quiet(int& n) : n_(n) { ++n_; }
    ~Quiet() { --n_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    int& n_;
};
}

ListBox::ListBox(QWidget* parent, bool sorted) : QListWidget(parent), sorted_(sorted)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new TabDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (quiet_ == 0)
            emit selChanged();
    });
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Every double click on a line counts, also one whose press the view did not see.
    const bool onLine = itemAt(event->position().toPoint()) != nullptr;
    // The line was looked up before this call, because handlers run from the base class may change
    // the list.
    QListWidget::mouseDoubleClickEvent(event);
    if (onLine && event->button() == Qt::LeftButton)
        emit dblClicked();
}

void ListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    emit focusChanged(true);
}

void ListBox::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    emit focusChanged(false);
}

int ListBox::insertString(const std::string& text, int index, std::int64_t data)
{
    Quiet q(quiet_);
    // Any index outside 0 to count() means the end; count() itself is a valid place.
    if (index < 0 || index > count())
        index = count();
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    item->setData(dataRole, QVariant::fromValue<qint64>(data));
    insertItem(index, item);
    return index;
}

// The search relies on the lines being in order already, which insertString with an explicit index
// does not ensure.
int ListBox::addString(const std::string& text, std::int64_t data)
{
    if (!sorted_)
        return insertString(text, -1, data);
    const QString key = QString::fromStdString(text);
    // After the last line that does not sort after the new one.
    int lo = 0, hi = count();
    // Adding "BANANA" to apple, banana, cherry: mid 1 is equal, so lo becomes 2; mid 2 sorts
    // after, so hi becomes 2, and the line goes in at 2.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (QString::compare(item(mid)->text(), key, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return insertString(text, lo, data);
}

void ListBox::deleteString(int index)
{
    Quiet q(quiet_);
    if (index >= 0 && index < count())
        delete takeItem(index);
}

void ListBox::clearList()
{
    Quiet q(quiet_);
    clear();
}

std::string ListBox::itemText(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->text().toStdString() : std::string();
}

std::int64_t ListBox::itemData(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(dataRole).toLongLong() : 0;
}

int ListBox::selIndex() const
{
    // Asks for the selection and not the current row, since clearSelection leaves the current row
    // in place.
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void ListBox::setSelIndex(int index)
{
    Quiet q(quiet_);
    if (index < 0 || index >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
}

}  // namespace wk

/*
 * Creates the widgets of a dialog template in one pass over its controls, then makes two passes
 * that need all of them: one joins labels to the controls they lead to, one stacks the panels.
 * Font, frame and menu come first, because the children inherit the font and the client area
 * starts below the menu bar. buildControl creates and connects one widget by its kind, while
 * placing, registering and radio grouping stay in build. User actions reach the dialog through
 * dispatchCommand or dispatchNotify with an id, from lambdas that hold the dialog and not the
 * builder.
 */
#include "winkit/templatebuilder.h"

#include "winkit/bitmapbutton.h"
#include "winkit/dialog.h"
#include "winkit/dialogunits.h"
#include "winkit/dlgtemplate.h"
#include "winkit/listbox.h"
#include "winkit/menubarstyle.h"
#include "winkit/mnemonicfilter.h"
#include "winkit/pictures.h"
#include "winkit/shadepanel.h"
#include "winkit/tabstatic.h"
#include "winkit/textlimit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <functional>
#include <vector>

namespace wk {

// A doubled '&' is read as a pair and yields one; a single one is dropped, also at the very end.
// "&Save && exit" becomes "Save & exit".
QString withoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            out += QLatin1Char('&');
            ++i;
        }
    }
    return out;
}

namespace {

// A list box shows whole lines only: its height shrinks to the last line that fits, so
// no half line shows and a control placed over its lower edge hides no text.
void fitWholeLines(ListBox& list)
{
    const int frame = 2 * list.frameWidth();
    // An empty list has no row to measure and gives -1, so the font height plus 2 stands in, the
    // same sum TabDelegate::sizeHint uses.
    const int line = list.sizeHintForRow(0) > 0 ? list.sizeHintForRow(0)
                                                  : QFontMetrics(list.font()).height() + 2;
    // The division drops the partial line: at height 100, frame 2 and lines of 15, 98 / 15 gives 6
    // and the box becomes 92 high. A box too low for one line still gets one, and grows for it.
    const int lines = std::max(1, (list.height() - frame) / line);
    list.resize(list.width(), frame + lines * line);
}

// Makes a field name for assistive tools from a label: "&Name:" gives "Name". Every colon goes,
// not just the last.
QString labelName(const QString& text)
{
    QString s = withoutMnemonic(text);
    s.remove(QLatin1Char(':'));
    return s.trimmed();
}

bool takesFocus(const QString& kind)
{
    return kind == QLatin1String("edit") || kind == QLatin1String("listbox")
           || kind == QLatin1String("combo") || kind == QLatin1String("button")
           || kind == QLatin1String("bitmapbutton") || kind == QLatin1String("radio")
           || kind == QLatin1String("check");
}

// Calls itself for an entry that has items of its own, and parents each submenu to the menu above
// it, so the tree is deleted with the bar.
QMenu* buildMenu(QWidget* parent, const QJsonObject& item, Dialog& dialog,
                 const std::function<void(int)>& dispatch)
{
    auto* menu = new QMenu(item.value(QLatin1String("text")).toString(), parent);
    for (const QJsonValue& v : item.value(QLatin1String("items")).toArray()) {
        const QJsonObject sub = v.toObject();
        if (sub.value(QLatin1String("separator")).toBool()) {
            menu->addSeparator();
        } else if (sub.contains(QLatin1String("items"))) {
            menu->addMenu(buildMenu(menu, sub, dialog, dispatch));
        } else {
            QAction* action = menu->addAction(sub.value(QLatin1String("text")).toString());
            const int id = sub.value(QLatin1String("id")).toInt(-1);
            action->setObjectName(QStringLiteral("cmd%1").arg(id));
            action->setData(id);
            // dispatch and id are captured by value, since the caller's function object and the
            // JSON are gone by the time the user picks an entry. With the dialog as context, the
            // connection ends when the dialog does.
            QObject::connect(action, &QAction::triggered, &dialog, [dispatch, id] { dispatch(id); });
        }
    }
    return menu;
}

}  // namespace

void TemplateBuilder::build()
{
    const DialogTemplate* t = dialog_.template_.get();
    if (!t) {
        dialog_.setWindowTitle(QStringLiteral("Missing dialog template %1")
                                   .arg(QString::fromStdString(dialog_.resourceName_)));
        dialog_.resize(320, 120);
        return;
    }
    const DialogUnits units(t->fontFace, t->points);
    // Units and widgets must share one font: dialog units are worked out from it, and the menu
    // bar, combos and lists are measured with it further down.
    dialog_.setFont(units.font());
    buildFrame();
    const int menuHeight = buildMenu();

    auto* client = new QWidget(&dialog_);
    client->setObjectName(QStringLiteral("client"));
    const QSize clientSize(units.toPixelsX(t->width), units.toPixelsY(t->height));
    client->setGeometry(QRect(QPoint(0, menuHeight), clientSize));
    if (dialog_.menuBar_)
        dialog_.menuBar_->setGeometry(0, 0, clientSize.width(), menuHeight);

    std::vector<std::pair<QWidget*, const ControlTemplate*>> made;
    std::vector<QWidget*> panels;
    QButtonGroup* radioGroup = nullptr;
    QString lastLabel;
    for (const ControlTemplate& c : t->controls) {
        // lastLabel still holds the text of the static before this control. It is updated only
        // further down, so a control is named from what precedes it.
        QWidget* w = buildControl(client, c, lastLabel);
        if (!w)
            continue;
        w->setGeometry(units.toPixels(c.x, c.y, c.width, c.height));
        if (c.kind == QLatin1String("icon"))
            w->resize(32, 32);   // icons keep their own size
        else if (c.kind == QLatin1String("combo"))   // the template gives the dropped-down height
            w->resize(w->width(), std::max(w->sizeHint().height(), units.toPixelsY(12)));
        else if (auto* list = qobject_cast<ListBox*>(w))
            fitWholeLines(*list);
        w->setObjectName(QStringLiteral("ctl%1").arg(c.id));
        w->setProperty("wkKind", c.kind);
        if (c.has("disabled"))
            w->setEnabled(false);
        // The first control with a given id keeps the entry; later duplicates and controls with a
        // negative id are placed and connected, but not entered in controls_.
        if (c.id >= 0 && !dialog_.controls_.count(c.id))
            dialog_.controls_[c.id] = w;
        // A group mark on any kind of control ends the current radio group, and does so before the
        // radio test, so a marked radio opens a new one. Marked radio A, radio B, marked static,
        // radio C puts A and B together and C in a group of its own.
        if (c.has("group"))
            radioGroup = nullptr;
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (!radioGroup) {
                radioGroup = new QButtonGroup(&dialog_);
                radioGroup->setExclusive(true);
            }
            radioGroup->addButton(radio);
        }
        if (c.kind == QLatin1String("static"))
            lastLabel = c.text;
        if (c.kind == QLatin1String("shade"))
            panels.push_back(w);
        made.emplace_back(w, &c);
    }

    // A static with a mnemonic hands the focus to the next control that takes it.
    for (std::size_t i = 0; i < made.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(made[i].first);
        if (!label || made[i].second->has("noprefix") || !made[i].second->text.contains('&'))
            continue;
        for (std::size_t j = i + 1; j < made.size(); ++j) {
            if (takesFocus(made[j].second->kind)) {
                label->setBuddy(made[j].first);
                break;
            }
        }
        // Without a buddy QLabel shows the '&' as a plain character, so it is taken out.
        if (!label->buddy())
            label->setText(withoutMnemonic(made[i].second->text));
    }

    // Panels lie under every other control, larger ones under smaller ones.
    std::stable_sort(panels.begin(), panels.end(), [](QWidget* a, QWidget* b) {
        return a->width() * a->height() < b->width() * b->height();
    });
    // Smallest first, because each lower() puts its panel beneath all its siblings and the last
    // one ends at the bottom. With areas 100 and 400, the 400 is lowered last and lies under the
    // 100. Of equal areas, the later in the template lies lower.
    for (QWidget* p : panels)
        p->lower();

    dialog_.setFixedSize(clientSize.width(), clientSize.height() + menuHeight);
    const QPoint offset(units.toPixelsX(t->x), units.toPixelsY(t->y));
    if (QWidget* parent = dialog_.parentWidget())
        dialog_.move(parent->window()->geometry().topLeft() + offset);
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog_.move(screen->availableGeometry().topLeft() + offset);
}

void TemplateBuilder::buildFrame()
{
    const DialogTemplate& t = *dialog_.template_;
    dialog_.setWindowTitle(t.caption);
    // CustomizeWindowHint switches off the default title bar buttons, so close, minimize and
    // maximize are requested only where the template names them.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                            | Qt::MSWindowsFixedSizeDialogHint;
    if (t.has("sysmenu"))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.has("minimizebox"))
        flags |= Qt::WindowMinimizeButtonHint;
    if (t.has("maximizebox"))
        flags |= Qt::WindowMaximizeButtonHint;
    dialog_.setWindowFlags(flags);
    dialog_.setSizeGripEnabled(false);
    dialog_.setWindowIcon(programIcon());
}

int TemplateBuilder::buildMenu()
{
    const DialogTemplate& t = *dialog_.template_;
    if (t.menu.isEmpty())
        return 0;
    const QJsonObject menu = findMenuTemplate(t.menu);
    auto* bar = new QMenuBar(&dialog_);
    // Keeps the bar inside the window on platforms with a global menu bar; build reserves room for
    // it and sets its geometry by hand.
    bar->setNativeMenuBar(false);
    bar->setObjectName(QStringLiteral("menubar"));
    bar->setStyle(new MenuBarStyle(bar));
    Dialog* d = &dialog_;
    const std::function<void(int)> dispatch = [d](int id) { d->dispatchCommand(id); };
    bool right = false;
    for (const QJsonValue& v : menu.value(QLatin1String("items")).toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value(QLatin1String("right")).toBool() && !right) {
            right = true;
            bar->addSeparator();   // the menus after it stand at the right-hand end
        }
        // The qualified name is needed: inside the class, plain buildMenu finds the member that
        // takes no arguments.
        bar->addMenu(::wk::buildMenu(bar, item, dialog_, dispatch));
    }
    // F10 opens the first menu, as on the desktops, since Alt and a menu's letter may
    // belong to a button of the window.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &dialog_);
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        // The separator before the right-hand menus is an action too, but it has no menu and is
        // passed over, as are hidden and disabled titles.
        for (QAction* title : bar->actions()) {
            if (title->menu() && title->isVisible() && title->isEnabled()) {
                bar->setActiveAction(title);
                return;
            }
        }
    });
    dialog_.menuBar_ = bar;
    new MnemonicFilter(&dialog_);
    const int height = bar->sizeHint().height();
    return height;
}

QWidget* TemplateBuilder::buildControl(QWidget* client, const ControlTemplate& c,
                                       const QString& lastLabel)
{
    Dialog* d = &dialog_;
    const int id = c.id;
    const QString kind = c.kind;
    const QString label = c.extra.value(QLatin1String("label")).toString();
    const QString name = c.extra.value(QLatin1String("name")).toString();
    // An explicit label wins over the text of the preceding static. Edits, list boxes and combos
    // take this name; buttons use their own text or name.
    const QString fieldName = !label.isEmpty() ? label : labelName(lastLabel);

    if (kind == QLatin1String("static")) {
        auto* w = new TabStatic(client);
        w->setTextFormat(Qt::PlainText);
        w->setText(c.text);
        Qt::Alignment align = c.has("right")    ? Qt::AlignRight
                              : c.has("center") ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
        w->setAlignment(align | Qt::AlignTop);
        w->setWordWrap(c.has("wordwrap"));
        // A static with a label shows a value: assistive tools get the text as its name and the
        // label as its description.
        if (!label.isEmpty()) {
            w->setProperty("wkValueLabel", label);
            w->setAccessibleName(c.text);
            w->setAccessibleDescription(label);
        }
        return w;
    }
    if (kind == QLatin1String("edit")) {
        const int limit = c.extra.value(QLatin1String("limit")).toInt(0);
        QWidget* w = nullptr;
        if (c.has("multiline")) {
            // The limit is in place before the text is set, so keepToLimit already cuts what
            // setPlainText puts in: limit 5 and "abcdefg" leave "abcde".
            auto* e = new MultiLineEdit(client, limit, c.has("wantreturn"));
            e->setPlainText(c.text);
            e->setReadOnly(c.has("readonly"));
            e->setVerticalScrollBarPolicy(c.has("vscroll") ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
            e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            e->setLineWrapMode(c.has("autohscroll") ? QPlainTextEdit::NoWrap
                                                    : QPlainTextEdit::WidgetWidth);
            w = e;
        } else {
            auto* e = new QLineEdit(client);
            e->setText(c.text);
            e->setReadOnly(c.has("readonly"));
            // Comes after setText, as limitLineEdit also cuts text already held. A limit of 0, the
            // default, sets no validator.
            limitLineEdit(e, limit);
            w = e;
        }
        w->setAccessibleName(fieldName);
        return w;
    }
    if (kind == QLatin1String("button")) {
        auto* b = new QPushButton(c.text, client);
        b->setAccessibleName(!name.isEmpty() ? name : withoutMnemonic(c.text));
        // Only the template's default button is one; Enter elsewhere is the dialog's.
        b->setAutoDefault(false);
        if (c.has("default"))
            b->setDefault(true);
        QObject::connect(b, &QPushButton::clicked, d, [d, id] { d->dispatchCommand(id); });
        return b;
    }
    if (kind == QLatin1String("bitmapbutton")) {
        QStringList images;
        for (const QJsonValue& v : c.extra.value(QLatin1String("images")).toArray())
            images << v.toString();
        auto* b = new BitmapButton(client, images);
        b->setText(c.text);
        b->setProperty("wkDefault", c.has("default"));
        b->setAccessibleName(!name.isEmpty() ? name : withoutMnemonic(c.text));
        QObject::connect(b, &QAbstractButton::clicked, d, [d, id] { d->dispatchCommand(id); });
        return b;
    }
    if (kind == QLatin1String("radio")) {
        // Auto-exclusive as radio buttons are, or an assistive tool takes it for a check
        // box; its group of the template, not its siblings, decides what it unchecks.
        auto* b = new QRadioButton(c.text, client);
        b->setAccessibleName(withoutMnemonic(c.text).trimmed());
        // clicked is not emitted by setChecked, so this needs no wkQuiet test as the check box
        // does. commands_ is looked up at the click, so a response registered after the build
        // still counts.
        QObject::connect(b, &QAbstractButton::clicked, d, [d, id] {
            if (d->commands_.count(id))
                d->dispatchCommand(id);
        });
        return b;
    }
    if (kind == QLatin1String("check")) {
        auto* b = new QCheckBox(c.text, client);
        b->setAccessibleName(withoutMnemonic(c.text).trimmed());
        // Every change but the program's own: a click, a key, an assistive tool's toggle.
        QObject::connect(b, &QAbstractButton::toggled, d, [d, b, id] {
            // toggled also fires on setChecked, so the program has to set wkQuiet around a change
            // that should go unreported.
            if (b->property("wkQuiet").toBool())
                return;
            d->dispatchNotify(id, Notification::selChange);
            if (d->commands_.count(id))
                d->dispatchCommand(id);
        });
        return b;
    }
    if (kind == QLatin1String("listbox")) {
        auto* l = new ListBox(client, c.has("sorted"));
        l->setAccessibleName(fieldName);
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        if (!c.has("border"))
            l->setFrameShape(QFrame::Box);
        if (c.has("notify")) {
            QObject::connect(l, &ListBox::selChanged, d,
                             [d, id] { d->dispatchNotify(id, Notification::selChange); });
            QObject::connect(l, &ListBox::dblClicked, d,
                             [d, id] { d->dispatchNotify(id, Notification::dblClick); });
        }
        // Focus changes are reported even without the notify mark, which governs just selection
        // and double-click.
        QObject::connect(l, &ListBox::focusChanged, d, [d, id](bool gained) {
            d->dispatchNotify(id, gained ? Notification::setFocus : Notification::killFocus);
        });
        return l;
    }
    if (kind == QLatin1String("combo")) {
        auto* b = new QComboBox(client);
        b->setEditable(false);
        // A placeholder keeps the first added entry from being selected by itself.
        b->setPlaceholderText(QStringLiteral(" "));
        b->setCurrentIndex(-1);
        b->setAccessibleName(fieldName);
        // Derives the visible rows from the dropped-down height in dialog units, at 10 a row: 65
        // gives 6, and anything under 20 gives 1.
        b->setMaxVisibleItems(std::max(1, c.height / 10));
        // Connected after the index is set to -1, so the setup itself is not reported.
        QObject::connect(b, &QComboBox::currentIndexChanged, d, [d, b, id] {
            if (!b->property("wkQuiet").toBool())
                d->dispatchNotify(id, Notification::selChange);
        });
        return b;
    }
    if (kind == QLatin1String("shade")) {
        // Anything but "sunken", a missing value included, means raised.
        const bool raised = c.extra.value(QLatin1String("shade")).toString() != QLatin1String("sunken");
        return new ShadePanel(client, raised, c.text);
    }
    if (kind == QLatin1String("icon")) {
        auto* w = new QLabel(client);
        const QString image = c.extra.value(QLatin1String("image")).toString(QStringLiteral("ICON_1"));
        w->setPixmap(loadPicture(image, QSize(32, 32)));
        w->setAccessibleName(!name.isEmpty() ? name : QStringLiteral("Ringlore"));
        w->setProperty("wkImage", image);
        return w;
    }
    // For an unknown kind build skips the control before any bookkeeping, so it gets no entry in
    // controls_ and changes neither lastLabel nor the radio group.
    return nullptr;
}

}  // namespace wk

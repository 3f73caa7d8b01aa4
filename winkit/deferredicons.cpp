/*
 * Puts off loading standard icons by handing out icons whose engine asks the real style only when
 * something needs the content. DeferredIconStyle makes the engine, the engine fetches and keeps
 * the icon on first use, and installDeferredIconStyle puts the style in place for the whole
 * application.
 */
#include "winkit/deferredicons.h"

#include "winkit/forwardingiconengine.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>

#include <optional>

namespace wk {

namespace {

class DeferredIconEngine : public ForwardingIconEngine {
public:
    DeferredIconEngine(QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style), which_(which), widget_(const_cast<QWidget*>(widget))
    {
    }

    // Asking for the name, or whether the icon is null, also loads it, since only the real icon
    // can answer.
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("ringlore-deferred-standard-icon"); }
    // A copy made before the first use loads its own icon later; one made after it takes the
    // loaded icon along.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon() override
    {
        // An empty result is kept as well, so the style is asked only once. If the style has gone
        // by then, the icon is empty.
        if (!icon_)
            icon_ = style_ ? style_->standardIcon(which_, nullptr, widget_) : QIcon();
        return *icon_;
    }

    // Style and widget may be destroyed before the icon is first drawn; a QPointer turns null
    // then, where a plain pointer would dangle.
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QPointer<QWidget> widget_;
    std::optional<QIcon> icon_;
};

}  // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const
{
    // An option is not kept past the call: an icon it may shape is read now.
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The engine gets the base style, not this one: asking this one would return another deferred
    // icon, and loading would never end.
    return QIcon(new DeferredIconEngine(baseStyle(), icon, widget));
}

QString applicationStyleName()
{
    const QStyle* style = QApplication::style();
    if (const auto* proxy = qobject_cast<const QProxyStyle*>(style))
        style = proxy->baseStyle();
    return style->name();
}

void installDeferredIconStyle()
{
    // A second call changes nothing, so proxies do not pile up.
    if (qobject_cast<DeferredIconStyle*>(QApplication::style()))
        return;
    // The base is a new style of the same name, because setStyle may delete the style it replaces
    // and a proxy over that one would be left without its base.
    QApplication::setStyle(new DeferredIconStyle(QStyleFactory::create(applicationStyleName())));
}

}  // namespace wk

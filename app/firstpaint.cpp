#include "app/firstpaint.h"

#include "mainwin/cardswindow.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// Without a paint by then, the work runs anyway.
constexpr int paintWaitMs = 500;

// The work is queued from the paint event, so it runs once the window's children have
// been painted too.
class AfterPaint : public QObject {
public:
    AfterPaint(QWidget& widget, std::function<void()> work) : QObject(&widget), work_(std::move(work))
    {
        widget.installEventFilter(this);
        QTimer::singleShot(paintWaitMs, this, [this] { run(); });
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !queued_) {
            queued_ = true;
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    void run()
    {
        if (!work_)
            return;
        auto work = std::move(work_);
        work_ = nullptr;
        deleteLater();
        work();
    }

    std::function<void()> work_;
    bool queued_ = false;
};

}  // namespace

void afterFirstPaint(QWidget& widget, std::function<void()> work) { new AfterPaint(widget, std::move(work)); }

void countAfterFirstPaint(TCardsWindow& window)
{
    if (!window.totalPending)
        return;
    QPointer<TCardsWindow> w(&window);
    afterFirstPaint(window, [w] {
        // A window closed meanwhile (Exit pressed at once) needs no count.
        if (w && w->totalPending && w->isVisible())
            w->ShowTotal();
    });
}

void armQuitOnFirstShow(TCardsWindow& window)
{
    const char* value = std::getenv("RINGLORE_QUIT_ON_SHOW");
    if (!value || !*value)
        return;
    QPointer<TCardsWindow> w(&window);
    afterFirstPaint(window, [w] {
        if (w)
            w->CmExit();
    });
}

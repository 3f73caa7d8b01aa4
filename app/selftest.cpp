/*
 * Arms a single timer that reports what the window shows and then ends it through CmExit. An unset
 * or empty variable arms nothing.
 */
#include "app/selftest.h"

#include "mainwin/cardswindow.h"
#include "winkit/helpfile.h"

#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

void armSelfTest(TCardsWindow& window)
{
    const char* value = std::getenv("RINGLORE_SELFTEST_MS");
    if (!value || !*value)
        return;
    // Text that is no number gives 0, which reports as soon as the event loop handles timers.
    const int ms = std::atoi(value);
    QPointer<TCardsWindow> w(&window);
    QTimer::singleShot(ms > 0 ? ms : 0, &window, [w] {
        if (!w)
            return;
        std::printf("shown: %s %s\n", w->controlText(TCardsWindow::idFirstName).c_str(),
                    w->controlText(TCardsWindow::idSurname).c_str());
        const QString help = wk::findHelpFile().path;
        std::printf("help: %s\n", help.isEmpty() ? "(none)" : help.toLocal8Bit().constData());
        std::fflush(stdout);
        w->CmExit();
    });
}

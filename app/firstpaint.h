// What the start-up does once the main window is first on screen: fills in the count of
// cards it put off to show the first card sooner, and, for the start-up benchmark (with
// RINGLORE_QUIT_ON_SHOW in the environment), ends the program there.
#pragma once

#include <functional>

class QWidget;
class TCardsWindow;

// Runs work once, right after widget's first paint has gone through (or after a short
// while, should no paint come: a window started minimised).
void afterFirstPaint(QWidget& widget, std::function<void()> work);

// The count the window's set-up put off (TCardsWindow::totalPending), filled in then.
void countAfterFirstPaint(TCardsWindow& window);

// With RINGLORE_QUIT_ON_SHOW set, exits the program at the first paint, so that the
// process's run time is its start-up to the first card shown.
void armQuitOnFirstShow(TCardsWindow& window);

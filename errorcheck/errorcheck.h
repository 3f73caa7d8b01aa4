// The check that follows every store call: shows the engine's text for a failing code
// and tells the caller whether to go on. The main window lets 0 and 50 pass, dialogs
// only 0.
#pragma once

#include "store/engine/statuscheck.h"

class BEngine;
class QWidget;

// The main window's check: caption "Engin Error [code]", no icon.
bool windowCheckError(QWidget* owner, const BEngine& engine, int code);
// A dialog's check: caption "Engine error: ", no icon.
bool dialogCheckError(QWidget* owner, const BEngine& engine, int code);

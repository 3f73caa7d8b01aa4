// A dialog that works on the store with engine objects lent by its parent: it gives
// every dialog the same DialogCheckError.
#pragma once

#include "errorcheck/errorcheck.h"
#include "winkit/dialog.h"

class BEngine;

class TStoreDialog : public wk::Dialog {
    Q_OBJECT
public:
    TStoreDialog(QWidget* parent, const char* resourceName, BEngine* engine)
        : wk::Dialog(parent, resourceName), engine(engine) {}

    bool DialogCheckError(int code) { return dialogCheckError(this, *engine, code); }
    // The same check in the form the store steps take.
    StatusCheck dialogCheck() { return [this](int code) { return DialogCheckError(code); }; }

protected:
    BEngine* engine;
};

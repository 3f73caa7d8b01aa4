// A control object for a radio button of a dialog: checks it and tells whether it is
// checked. Belongs to its dialog and lives no longer than it.
#pragma once

#include "winkit/dialog.h"

class TRadioButton {
public:
    TRadioButton(wk::Dialog* parent, int id) : parent_(parent), id_(id) {}

    void check() { parent_->setChecked(id_, true); }
    bool isChecked() const { return parent_->isChecked(id_); }
    int id() const { return id_; }

private:
    wk::Dialog* parent_;
    int id_;
};

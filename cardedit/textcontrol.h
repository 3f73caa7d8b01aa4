// A control object for the text of one edit or static of a dialog, found by its
// identifier. Belongs to its dialog and lives no longer than it.
#pragma once

#include "winkit/dialog.h"

#include <string>

class TTextControl {
public:
    TTextControl(wk::Dialog* parent, int id) : parent_(parent), id_(id) {}

    // The text as UTF-8, whole.
    std::string getText() const { return parent_->controlText(id_); }
    void setText(const std::string& text) { parent_->setControlText(id_, text); }
    bool isEmpty() const { return getText().empty(); }
    int id() const { return id_; }

private:
    wk::Dialog* parent_;
    int id_;
};

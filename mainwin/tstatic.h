// A control object for a static text (or a read-only edit) of a dialog: sets and reads
// its text by identifier. Belongs to its dialog and lives no longer than it.
#pragma once

#include "winkit/dialog.h"

#include <string>

class TStatic {
public:
    TStatic(wk::Dialog* parent, int id) : parent_(parent), id_(id) {}

    void setText(const std::string& text) { parent_->setControlText(id_, text); }
    std::string getText() const { return parent_->controlText(id_); }
    int id() const { return id_; }

private:
    wk::Dialog* parent_;
    int id_;
};

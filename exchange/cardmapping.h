// Making a card read from another program's file fit Ringlore's tables: one-line fields
// kept to one line, values cut to their widths, duplicates passed over, exactly one
// default entry, a first name on every card and first letters raised as the card dialog
// does. Everything that had to change is reported.
#pragma once

#include "exchange/contact.h"
#include "store/bulk/bulkload.h"

#include <string>
#include <vector>

namespace exchange {

struct MappedCard {
    bulkload::CardValues card;                 // cardNo left for the writer to draw
    std::vector<bulkload::TelValues> entries;  // numbered 1..k, cardNo left 0
    std::string name;                          // how reports name the card
    std::vector<std::string> reports;          // what had to change, one line each
    int movedToNotes = 0;                      // values kept as labelled lines in Notes
    bool usable = true;                        // false: nothing to import (reports say why)
    bool checked = false;                      // its rows keep the tables' text rules, seen as it
                                               // was mapped, so that the writer need not look again
};

MappedCard mapContact(Contact contact);

}  // namespace exchange

// Finding rows that break the tables' rules: values another program stored with the
// rules switched off (keys that are no whole number of the field's size, text that is
// no valid UTF-8, binary data, control characters, text longer than its field), entries
// of no card, cards with no or several default entries, and a card's Tel field that is
// not its default entry's number. Reads only, so a table that may only be read is
// checked too.
#pragma once

#include "store/engine/bstatus.h"

#include <string>
#include <vector>

struct CheckReport {
    long cards = 0;
    long entries = 0;
    std::vector<std::string> problems;   // one line each, naming row and field: TEL rows first, then cards, in key order
    // What is not wrong but worth doing (TEL.DB lacks its index by card), one line each.
    std::vector<std::string> advice;
};

// Walks both tables once. stOk when both could be read (problems may still be found);
// otherwise error says which file and why.
[[nodiscard]] Retcode checkTables(const std::string& cardsPath, CheckReport& report, std::string& error);

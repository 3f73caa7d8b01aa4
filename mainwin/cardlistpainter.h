// Lays the card list out on pages: one block per card (name, title and company, the
// default entry, the address), never split across a page, with a heading and page numbers.
#pragma once

#include "mainwin/cardlist.h"

#include <string>
#include <vector>

class QPrinter;

namespace wk {
class Progress;
}

// Paints cards on printer under heading; progress hears of every card and may stop the
// job (stopped is then set, and the job dropped). false when stopped or the printer failed.
bool paintCardList(QPrinter& printer, const std::string& heading, const std::vector<ListedCard>& cards,
                   wk::Progress& progress, bool& stopped);

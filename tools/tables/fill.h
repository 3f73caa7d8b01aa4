// Filling a pair of tables with sample cards, for demos and benchmarks.
#pragma once

#include "store/engine/bstatus.h"

#include <string>

// Adds count sample cards (SampleCards with seed) to the cards table at cardsPath and
// their entries to the TEL table beside it, numbered on from the highest card there,
// all in one transaction: on failure nothing is added and error says which file and why.
[[nodiscard]] Retcode fillTables(const std::string& cardsPath, long count, unsigned seed, std::string& error);

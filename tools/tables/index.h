// Adding TEL's index by card number then entry number to tables made without it.
#pragma once

#include "store/engine/bstatus.h"

#include <string>

// Adds the index to TEL.DB beside the cards table at cardsPath; added is false when it
// was there already. On failure error says which file and why.
Retcode addTelIndex(const std::string& cardsPath, bool& added, std::string& error);

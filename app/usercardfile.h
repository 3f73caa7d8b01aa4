// The user's own card file, the one the desktop entry opens: CARDS.DB in Ringlore's
// folder of the user's data directory.
#pragma once

#include <string>

// $XDG_DATA_HOME/ringlore/CARDS.DB; when XDG_DATA_HOME is unset, empty or relative (the
// XDG rule), ~/.local/share/ringlore/CARDS.DB.
std::string userCardsPath();

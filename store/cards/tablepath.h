// Where the telephone table lies: beside the cards table, named TEL.DB.
#pragma once

#include <string>

// The directory part of cardsPath (everything up to and including the last '/')
// joined with "TEL.DB". "CARDS.DB" gives "TEL.DB"; "/home/a/FRIENDS.DB" "/home/a/TEL.DB".
std::string telTablePath(const std::string& cardsPath);

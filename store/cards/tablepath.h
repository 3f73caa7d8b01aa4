// Where the telephone table lies: beside the cards table, named TEL.DB; on a database
// server, the sibling table in the same database.
#pragma once

#include <string>

// The directory part of cardsPath (everything up to and including the last '/')
// joined with "TEL.DB". "CARDS.DB" gives "TEL.DB"; "/home/a/FRIENDS.DB" "/home/a/TEL.DB".
// A server path (postgresql://...) gives the same URI with table=tel beside the default
// cards table, table=NAME_tel beside table=NAME; "" when it cannot be read.
std::string telTablePath(const std::string& cardsPath);

// The path of the cards table for this run: written once at start-up, read afterwards.
#pragma once

#include <string>

extern std::string cardsPath;

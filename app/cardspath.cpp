/*
 * Holds the shared path, relative to the current directory until reassigned.
 */
#include "app/cardspath.h"

std::string cardsPath = "CARDS.DB";

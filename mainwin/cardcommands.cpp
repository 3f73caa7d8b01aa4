// Placeholder: Add and Edit come with the card dialog.
#include "mainwin/cardswindow.h"

void TCardsWindow::CmAdd() {}
void TCardsWindow::CmEdit() {}

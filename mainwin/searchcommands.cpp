// Placeholder: the searching responses come with the search room.
#include "mainwin/cardswindow.h"

void TCardsWindow::HandleLetter(char) {}
void TCardsWindow::HandleNext() {}
void TCardsWindow::HandlePrev() {}
void TCardsWindow::HandleFind() {}
void TCardsWindow::HandleTelBook() {}

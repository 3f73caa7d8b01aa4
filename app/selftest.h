// A test-only way to see the program come up in a real display and go away again:
// with RINGLORE_SELFTEST_MS=N in the environment, N milliseconds after start the main
// window writes the shown card's first name and surname to standard output, and where
// it found the help file, and exits.
#pragma once

class TCardsWindow;

void armSelfTest(TCardsWindow& window);

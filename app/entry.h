// The program's entry routine: settles the cards table, refuses a second copy, runs
// the application and returns its status.
#pragma once

int ringloreMain(int argc, char** argv);

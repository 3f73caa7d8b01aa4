// Sample card files for the benchmarks: a pair of tables of n cards made by the tables
// tool's filler in a folder of their own, and kept there for the next run.
#pragma once

#include <string>

// The cards table of n sample cards under dir (in dir/n/), made unless already there.
// Exits the program with a message when they cannot be made.
std::string sampleCardsTable(const std::string& dir, long n);

// A fresh folder under the system's temporary folder, for a run's scratch files.
std::string scratchFolder(const char* name);

// The import's column step: for a CSV file whose columns Ringlore does not know (no
// header row, or names no reader knows), the user says which field each column gives,
// seeing the file's first rows, and the file is read through the table tool's column map.
#pragma once

#include "exchange/readoptions.h"

#include <string>
#include <vector>

class QWidget;

// options[i] becomes file i's: a column map for each such CSV file, nothing for the
// others. False when the user cancelled: nothing is to be imported.
bool chooseCsvColumns(QWidget* owner, const std::vector<std::string>& files,
                      std::vector<exchange::ReadOptions>& options);

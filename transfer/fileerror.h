// The one form of the error texts of imports, exports and the table tool: the file, then
// what is wrong with it.
#pragma once

#include "store/engine/bstatus.h"

#include <string>

// "PATH: <status text>" and, when given, the particulars in parentheses.
std::string fileError(const std::string& path, Retcode status, const std::string& detail = {});

// Whether a directory lies on a network filesystem mounted without locking between
// machines, where neither SQLite's nor our record locks would protect the data.
#pragma once

#include <string>

namespace store_detail {

bool mountLacksLocking(const std::string& dir);

}  // namespace store_detail

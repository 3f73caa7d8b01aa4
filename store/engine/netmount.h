// Whether a directory lies on a network filesystem mounted without locking between
// machines, where neither SQLite's nor our record locks would protect the data.
#pragma once

#include <string>

namespace store_detail {

bool mountLacksLocking(const std::string& dir);
// Whether a directory lies on a network or user-space filesystem, where a file may change
// or shrink under a memory mapping without this machine's kernel knowing. Unknown counts
// as network.
bool onNetworkMount(const std::string& dir);
// Whether a comma-separated list of mount options turns locking between machines off.
bool mountOptionsLackLocking(const std::string& options);

}  // namespace store_detail

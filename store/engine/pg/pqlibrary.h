// libpq is loaded when the first connection to a server is made, not at every start of
// the program: linked in, it and the two dozen libraries it needs (TLS, Kerberos, LDAP)
// were the largest part of the start-up's loading, for a card file that is mostly a file.
#pragma once

#include <string>

namespace store_detail {

// Loads libpq once; false, with the reason in error, when it cannot be loaded.
bool loadPqLibrary(std::string& error);

}  // namespace store_detail

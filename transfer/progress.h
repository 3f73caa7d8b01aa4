// How a long import or export tells its caller how far it has come, and hears that the
// user wants it stopped.
#pragma once

#include <cstdint>
#include <functional>

// done of total units so far (total 0: not known); answers false to stop the work.
using TransferProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

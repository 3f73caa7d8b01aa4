// The check a caller hands to store steps that make several store calls: it reports a
// failing status and answers whether to go on (true only for what the caller lets pass).
#pragma once

#include <functional>

using StatusCheck = std::function<bool(int code)>;

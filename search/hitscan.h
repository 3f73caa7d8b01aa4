// The hits list's walk: every card, in table order, whose name field begins with a
// letter. No widgets, so that it can be measured on its own.
#pragma once

#include "store/engine/statuscheck.h"

#include <cstdint>
#include <functional>
#include <string>

class BCursor;

using HitSink = std::function<void(const std::string& value, std::int32_t cardNo)>;

// From the start of the table, hands every card whose field fieldNo begins with letter
// (a-z; the value's A-Z count as a-z) to onHit with its card number. Every status but
// the end of the table goes through check; false when it refused one (the hits handed
// on so far stay handed on).
bool scanInitials(BCursor& cursor, char letter, unsigned fieldNo, const StatusCheck& check,
                  const HitSink& onHit);

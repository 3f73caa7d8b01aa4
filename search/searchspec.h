// One card query: which field, how to match, the example text (held in lower case),
// browse-all and the stepping direction, and the number of cards it matched.
#pragma once

#include <cstdint>
#include <string>

enum MatchKind : std::int16_t {
    FirstLetter = 0,
    Contains = 1,
    ExactMatch = 2,
    BeginsWith = 3,
};

struct TSearchSpec {
    std::int16_t fieldNo = -1;     // CARDS field 2..12, -1 none
    std::int16_t matchKind = -1;   // MatchKind, -1 none
    std::string example;           // lower case (A-Z turned to a-z), at most 225 characters
    std::int16_t browseAll = 1;
    std::int16_t forward = 0;
    std::int32_t hitCount = 0;
};

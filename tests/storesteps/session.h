// A store session on a fixture's tables, and a check that keeps what it was given and
// lets only 0 pass, as the card dialog's check does.
#pragma once

#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/cards/cardsteps.h"

#include <vector>

struct Session {
    BEngine engine{bEngineShared};
    BDatabase db{&engine};
};

struct Reports {
    std::vector<int> codes;   // every status other than 0, in order
    StatusCheck check()
    {
        return [this](int code) {
            if (code != 0)
                codes.push_back(code);
            return code == 0;
        };
    }
};

#include "tests/support/tablefixture.h"

// Rows for the fixture, naming only what a case needs.
inline CardRow card(std::int32_t cardNo, const std::string& firstName, const std::string& surname = {},
                    const std::string& tel = {})
{
    CardRow r = cardRow(cardNo, firstName, surname);
    r.tel = tel;
    return r;
}

inline TelRow tel(std::int16_t entryNo, std::int32_t cardNo, const std::string& number, const std::string& kind = "v",
                  const std::string& description = {}, const std::string& isDefault = "N")
{
    TelRow r = telRow(entryNo, cardNo, number, kind, description);
    r.isDefault = isDefault;
    return r;
}

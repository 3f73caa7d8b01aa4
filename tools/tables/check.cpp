#include "tools/tables/check.h"

#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "store/engine/tablewalk.h"
#include "store/cards/cardsteps.h"
#include "store/cards/schema.h"
#include "store/cards/tablepath.h"
#include "transfer/fileerror.h"
#include "transfer/session.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

struct CardFacts {
    std::vector<std::int32_t> numbers;   // ascending, as the cursor meets them
    std::vector<std::string> tel;        // field 5 of each
    std::vector<std::uint16_t> entries;
    std::vector<std::uint16_t> defaults;
    std::map<std::size_t, std::string> mismatches;
};

void saturatedIncrement(std::uint16_t& n)
{
    if (n < UINT16_MAX)
        ++n;
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// Steps the cursor over every row and hands each to visit; stOk at the end of the table,
// an empty one included (a check of empty tables finds nothing wrong), else the first
// failing status.
template <typename Visit>
Retcode walk(BCursor& cursor, Visit visit)
{
    Retcode failed = stOk;
    const auto check = [&](Retcode rc) {
        failed = rc;
        return rc == stOk;
    };
    (void)walkRows(cursor, EmptyTable::isEnd, check, [&] {
        const Retcode got = cursor.getRecord();
        if (got == stRecordDeleted)
            return true;   // another user took it away meanwhile
        return check(got) && check(visit(*cursor.ownRecord));
    });
    return failed;
}

Retcode readCards(BCursor& cards, CardFacts& facts)
{
    return walk(cards, [&](BRecord& rec) -> Retcode {
        int blank = 0;
        std::int32_t cardNo = 0;
        std::string tel;
        if (rec.getField(schema::cfCardNo, cardNo, blank) != stOk || rec.getField(schema::cfTel, tel, blank) != stOk)
            return rec.status;
        facts.numbers.push_back(cardNo);
        facts.tel.push_back(std::move(tel));
        return stOk;
    });
}

Retcode readEntries(BCursor& tels, CardFacts& facts, CheckReport& report, const std::string& cardsPath,
                    const std::string& telPath)
{
    return walk(tels, [&](BRecord& rec) -> Retcode {
        int blank = 0;
        std::int16_t entryNo = 0;
        std::int32_t cardNo = 0;
        std::string number, isDefault;
        if (rec.getField(schema::tfEntryNo, entryNo, blank) != stOk ||
            rec.getField(schema::tfCardNo, cardNo, blank) != stOk ||
            rec.getField(schema::tfNumber, number, blank) != stOk ||
            rec.getField(schema::tfIsDefault, isDefault, blank) != stOk)
            return rec.status;
        ++report.entries;
        const auto at = std::lower_bound(facts.numbers.begin(), facts.numbers.end(), cardNo);
        if (at == facts.numbers.end() || *at != cardNo) {
            report.problems.push_back(telPath + ": entry " + std::to_string(entryNo) + " of card " +
                                      std::to_string(cardNo) + ": no such card in " + cardsPath);
            return stOk;
        }
        const auto i = static_cast<std::size_t>(at - facts.numbers.begin());
        saturatedIncrement(facts.entries[i]);
        if (isDefault != "Y")
            return stOk;
        saturatedIncrement(facts.defaults[i]);
        // The card dialog stores the first default entry's number, first letter raised.
        if (facts.defaults[i] == 1 && facts.tel[i] != number && facts.tel[i] != cardsteps::raiseFirstLetter(number))
            facts.mismatches[i] = "Tel " + quoted(facts.tel[i]) + " differs from " + quoted(number) +
                                  ", the number of its default entry " + std::to_string(entryNo);
        return stOk;
    });
}

}  // namespace

Retcode checkTables(const std::string& cardsPath, CheckReport& report, std::string& error)
{
    report = CheckReport{};
    error.clear();
    const std::string telPath = telTablePath(cardsPath);
    if (telPath == cardsPath) {
        error = fileError(cardsPath, stBadPath, "that is the name of the telephone table");
        return stBadPath;
    }

    StoreSession session;
    if (const Retcode rc = session.check(cardsPath, error); rc != stOk)
        return rc;

    CardFacts facts;
    {
        BCursor cards(&session.db, cardsPath.c_str(), 0, 0);
        if (!cards.isOpen) {
            error = fileError(cardsPath, cards.status);
            return cards.status;
        }
        if (const Retcode rc = readCards(cards, facts); rc != stOk) {
            error = fileError(cardsPath, rc);
            return rc;
        }
    }
    report.cards = static_cast<long>(facts.numbers.size());
    facts.entries.assign(facts.numbers.size(), 0);
    facts.defaults.assign(facts.numbers.size(), 0);

    {
        BCursor tels(&session.db, telPath.c_str(), 0, 0);
        if (!tels.isOpen) {
            error = fileError(telPath, tels.status);
            return tels.status;
        }
        if (const Retcode rc = readEntries(tels, facts, report, cardsPath, telPath); rc != stOk) {
            error = fileError(telPath, rc);
            return rc;
        }
    }
    {
        BCursor byCard(&session.db, telPath.c_str(), 1, 0);
        if (byCard.status == stNoSuchIndex)
            report.advice.push_back(telPath + ": has no index by card, so Ringlore reads all of it for one card's "
                                              "entries; add it with: ringlore-tables index " + cardsPath);
    }

    for (std::size_t i = 0; i < facts.numbers.size(); ++i) {
        const std::string card = cardsPath + ": card " + std::to_string(facts.numbers[i]) + ": ";
        // A card without entries is a contact kept without a number (imported so, or
        // its entries deleted); only a Tel that names an entry it does not have is wrong.
        if (facts.entries[i] == 0) {
            if (!facts.tel[i].empty())
                report.problems.push_back(card + "Tel " + quoted(facts.tel[i]) + " but no telephone entries");
        } else if (facts.defaults[i] == 0)
            report.problems.push_back(card + "no default entry among its " + std::to_string(facts.entries[i]) +
                                      (facts.entries[i] == 1 ? " entry" : " entries"));
        else if (facts.defaults[i] > 1)
            report.problems.push_back(card + std::to_string(facts.defaults[i]) + " default entries");
        if (const auto m = facts.mismatches.find(i); m != facts.mismatches.end())
            report.problems.push_back(card + m->second);
    }
    return stOk;
}

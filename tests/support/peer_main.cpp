// ringlore-peer: another user of a cards table in a process of its own, for multi-user
// tests. Opens the table given as its argument and answers one line per command line:
//   lock N | unlock N | update N FIELD TEXT | insert N FIRSTNAME | delete N   -> status
//   add FIRSTNAME -> "status cardNo" | haschanged -> 0/1 | refresh -> status | count -> n
//   stress BASE MS -> "status n": inserts cards BASE, BASE+1, ... and updates each, for MS
//   milliseconds or until a status other than 0 (then that status)
//   addcards NAME COUNT ENTRIES -> "status n": writes COUNT cards as the card dialog does,
//   each with ENTRIES entries (the first the default); n were written, status is the
//   first failure met (0: none)
//   stopafter ROWS -> 0: the next card written stops for good after ROWS rows (its card
//   row and then its entries), answering "paused", so that a test can kill it there
// Its first line is "ready STATUS".
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/cards/cardsteps.h"
#include "store/cards/tablepath.h"
#include "store/cards/telno.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

int findCard(BCursor& cur, BRecord& rec, std::int32_t cardNo)
{
    (void)rec.clear();   // cannot fail
    if (const Retcode r = rec.putField(1, cardNo); r != stOk)
        return r;
    return cur.searchIndex(&rec, searchFirst, 1);
}

// A card of that number and first name in rec; the first refused field's status.
int fillCard(BRecord& rec, std::int32_t cardNo, const std::string& firstName)
{
    (void)rec.clear();   // cannot fail
    const Retcode r = rec.putField(1, cardNo);
    return r != stOk ? r : rec.putField(2, firstName);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: ringlore-peer TABLE\n";
        return 2;
    }
    BEngine engine(bEngineShared);
    BDatabase db(&engine);
    BCursor cur(&db, argv[1], 0, 0);
    std::cout << "ready " << cur.status << std::endl;
    BRecord rec(&cur);
    std::map<std::int32_t, int> handles;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        std::int32_t cardNo = 0;
        int result = 0;
        if (cmd == "lock" && in >> cardNo) {
            result = findCard(cur, rec, cardNo);
            if (result == 0) {
                const int h = cur.lockRecord();
                result = cur.status;
                if (result == 0)
                    handles[cardNo] = h;
            }
        } else if (cmd == "unlock" && in >> cardNo) {
            result = cur.unlockRecord(handles[cardNo]);
            handles.erase(cardNo);
        } else if (cmd == "update" && in >> cardNo) {
            unsigned field = 0;
            in >> field;
            std::string text;
            std::getline(in >> std::ws, text);
            result = findCard(cur, rec, cardNo);
            if (result == 0)
                result = cur.getRecord(&rec);
            if (result == 0)
                result = rec.putField(field, text);
            if (result == 0)
                result = cur.updateRec(&rec);
        } else if (cmd == "insert" && in >> cardNo) {
            std::string name;
            std::getline(in >> std::ws, name);
            result = fillCard(rec, cardNo, name);
            if (result == 0)
                result = cur.insertRec(&rec);
        } else if (cmd == "delete" && in >> cardNo) {
            result = findCard(cur, rec, cardNo);
            if (result == 0)
                result = cur.deleteRec();
        } else if (cmd == "add") {
            std::string name;
            std::getline(in >> std::ws, name);
            int failed = 0;
            std::int32_t newNo = 0;
            if (cardsteps::allocateCardNo(cur, [&failed](int code) { failed = code; return code == 0; }, newNo)) {
                result = fillCard(rec, newNo, name);
                if (result == 0)
                    result = cur.insertRec(&rec);
            } else {
                result = failed ? failed : cur.status;
            }
            std::cout << result << " " << newNo << std::endl;
            continue;
        } else if (cmd == "stress" && in >> cardNo) {
            int ms = 0;
            in >> ms;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            int n = 0;
            while (result == 0 && std::chrono::steady_clock::now() < end) {
                result = fillCard(rec, cardNo + n, "Stress");
                if (result == 0)
                    result = cur.insertRec(&rec);
                if (result == 0)
                    result = rec.putField(3, "Updated");
                if (result == 0)
                    result = cur.updateRec(&rec);
                ++n;
            }
            std::cout << result << " " << n << std::endl;
            continue;
        } else if (cmd == "addcards") {
            std::string name;
            int count = 0, perCard = 0;
            in >> name >> count >> perCard;
            int failed = 0;
            const StatusCheck check = [&failed](int code) {
                if (code != 0 && failed == 0)
                    failed = code;
                return code == 0;
            };
            const std::string telPath = telTablePath(argv[1]);
            int written = 0;
            for (int i = 0; i < count; ++i) {
                TelEntries entries;
                for (int k = 1; k <= perCard; ++k) {
                    auto e = std::make_unique<TTelNo>();
                    e->number = name + "-" + std::to_string(i) + "-" + std::to_string(k);
                    e->isDefault = k == 1 ? 1 : 0;
                    e->isChanged = 1;
                    entries.push_back(std::move(e));
                }
                cardsteps::CardTexts texts;
                texts[0] = name;
                texts[3] = perCard > 0 ? entries[0]->number : std::string();
                std::int32_t newNo = 0;
                if (cardsteps::writeCard(cur, cardsteps::WriteMode::add, texts, entries, db, telPath, check, newNo) ==
                    cardsteps::WriteResult::done)
                    ++written;
            }
            std::cout << failed << " " << written << std::endl;
            continue;
        } else if (cmd == "stopafter") {
            int rows = 0;
            in >> rows;
            cardsteps::setWriteHook([rows, seen = 0](cardsteps::WritePoint point) mutable {
                if (point != cardsteps::WritePoint::committed && ++seen == rows) {
                    std::cout << "paused" << std::endl;
                    for (;;)
                        pause();
                }
            });
        } else if (cmd == "haschanged") {
            result = cur.hasChanged();
        } else if (cmd == "refresh") {
            result = cur.refresh();
        } else if (cmd == "count") {
            result = cur.getRecCount();
        } else if (cmd == "quit") {
            break;
        } else {
            result = -1;
        }
        std::cout << result << std::endl;
    }
    return 0;
}

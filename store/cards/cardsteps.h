// The fixed sequences of store operations that write and read a card and its
// telephone entries. Every status met goes at once through the caller's check, which
// reports it and answers whether to go on (true only for what the caller lets pass).
#pragma once

#include "store/cards/telno.h"
#include "store/engine/statuscheck.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BCursor;
class BDatabase;
class BRecord;

using TelEntries = std::vector<std::unique_ptr<TTelNo>>;

namespace cardsteps {

// How often allocation starts again while another user holds the lock on the last card,
// and the pause between tries.
inline constexpr int allocationTries = 50;
inline constexpr int allocationPauseMs = 20;

// One more than the highest card number (1 on an empty table), read under a lock on the
// last card. On failure the status has been through check; a lock still held elsewhere
// after every try is reported as stRecordLocked.
bool allocateCardNo(BCursor& cursor, const StatusCheck& check, std::int32_t& cardNo);

// The eleven texts of a card, CARDS fields 2..12 (index 0 is field 2; field 5 is the
// default entry's number).
using CardTexts = std::array<std::string, 11>;

// Raises a first character a..z to A..Z; nothing else changes.
std::string raiseFirstLetter(std::string text);

enum class WriteMode { add, edit };

// What writing a card got done, so that the dialog knows whether a second try may
// write the card again.
enum class WriteResult {
    nothingWritten,   // a failure (reported) took the whole card back, or came first
    cardWritten,      // card row and entries written, but refreshing the cursor failed late
    done,             // written, cursor on the card (or the search failed: reported)
};

// Writes a card whole or not at all: in add mode draws cardNo and inserts the row, in
// edit mode reads the card under the cursor and updates it, and writes the entries to
// the TEL table at telPath, all in one transaction of db; then refreshes the cursor and
// searches it onto the card. The first failure is reported and takes everything back:
// the tables are as before, cardNo and the entries' numbers and marks too, so that a
// second try writes the card once. cardNo receives the number once it is committed.
WriteResult writeCard(BCursor& cursor, WriteMode mode, const CardTexts& texts,
                      TelEntries& entries, BDatabase& db, const std::string& telPath,
                      const StatusCheck& check, std::int32_t& cardNo);

// Appends, rewrites and deletes TEL rows by the entries' marks, in one transaction of
// db; new entries get the following entry numbers and cardNo. Afterwards an entry that
// was written is no longer new or changed, and a deleted one whose row went is marked
// as having none (isNew), so that writing again never duplicates a row. The first
// failure is reported and takes every row back, with the marks as they were; false then.
bool writeEntries(BDatabase& db, const std::string& telPath, std::int32_t cardNo,
                  TelEntries& entries, const StatusCheck& check);

// Tests only: the points of writing a card at which a test may act as another user or
// stop the process. Empty: none.
enum class WritePoint { cardRow, entryRow, committed };
void setWriteHook(std::function<void(WritePoint)> hook);

// The card's entries in row order (entry-number order). False when a store failure
// ended the walk (reported through check).
bool readEntries(BDatabase& db, const std::string& telPath, std::int32_t cardNo,
                 TelEntries& result, const StatusCheck& check);

// Moves the cursor onto the card with that number; false when there is none (89) or
// on failure, each reported through check.
bool locateCard(BCursor& cursor, std::int32_t cardNo, const StatusCheck& check);

}  // namespace cardsteps

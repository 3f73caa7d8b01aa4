// The two tables of the card file: their fields, widths and keys, and how their
// files are made. Only the table tool and tests create files; the program never does.
#pragma once

#include "store/engine/bstatus.h"

#include <string>

namespace schema {

// Marks written into every table file of ours.
inline constexpr int applicationId = 0x524E474C;   // "RNGL"
inline constexpr int userVersion = 1;

enum class Table { cards, tel };

// Inside each file: one table, named CARDS or TEL, with these columns in field order.
// CARDS: CardNo INT32 key, FirstName VARCHAR(30), Surname VARCHAR(25), Company VARCHAR(70),
//        Tel VARCHAR(25), Address VARCHAR(70), City VARCHAR(20), Province VARCHAR(20),
//        PostalCode VARCHAR(15), Country VARCHAR(20), Notes VARCHAR(225), Title VARCHAR(30)
// TEL:   EntryNo INT16, CardNo INT32 (key: EntryNo, CardNo), Number VARCHAR(25),
//        Kind VARCHAR(1), Description VARCHAR(15), IsDefault VARCHAR(1)
// A blank text field is stored as NULL.
inline constexpr const char* cardsTableName = "CARDS";
inline constexpr const char* telTableName = "TEL";
// TEL's index by card number then entry number.
inline constexpr const char* telCardIndexName = "TEL_ByCard";

// CARDS field numbers.
enum CardsField : unsigned {
    cfCardNo = 1, cfFirstName, cfSurname, cfCompany, cfTel, cfAddress, cfCity,
    cfProvince, cfPostalCode, cfCountry, cfNotes, cfTitle,
};
// TEL field numbers.
enum TelField : unsigned {
    tfEntryNo = 1, tfCardNo, tfNumber, tfKind, tfDescription, tfIsDefault,
};

// Width in characters of a CARDS text field (2..12); 0 for others.
int cardsFieldWidth(unsigned fieldNo);
// The user's name of a CARDS field ("First Name", ..., "Title").
const char* cardsFieldLabel(unsigned fieldNo);

// Buffer size that holds any text field in UTF-8 with its terminator: 225 characters
// of up to four bytes each. Every reader of a text field uses at least this much.
inline constexpr int textBufferSize = 225 * 4 + 1;

// Creates a new, empty table file of the given kind at path. Refuses (stKeyViolation
// is not used here: stBadPath) to touch an existing file. A server path
// (postgresql://...) makes the table on the server instead: stTableExists when it is
// there; stBadPath when the name does not say the kind (TEL: `tel` or NAME_tel). A TEL file gets its index by
// card number then entry number (index 1 of a cursor) unless withCardIndex is false.
[[nodiscard]] Retcode createTableFile(const std::string& path, Table table, bool withCardIndex = true);

// Adds TEL's index by card number then entry number to the existing TEL file at path;
// added is false when the file had it already. The file is checked to be our TEL table
// first (stNotOurTable, stWrongStructure otherwise). Waits for other users' writes like
// any write (stFileBusy when they last too long).
[[nodiscard]] Retcode addCardIndex(const std::string& path, bool& added);

}  // namespace schema

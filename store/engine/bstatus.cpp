/*
 * Turns a status code into the text shown for it. A fixed table pairs codes with wording, and one
 * lookup function searches it, then falls back to a numbered text for internal errors and to a
 * general text for the rest. A status added to StoreStatus needs a row here as well, or it reads
 * as "Undefined errorcode".
 */
#include "store/engine/bstatus.h"

#include <iterator>

namespace {

// One row of the table. The text points at a string literal, so the table owns nothing and can be
// constexpr.
struct StatusText {
    int code;
    const char* text;
};

// Every status with a text of its own. The first group keeps the wording programs of
// this kind have always shown; the second describes this store's file troubles.
constexpr StatusText statusTexts[] = {
    {stOk, "No error"},
    {stRecordLocked, "Record is locked"},
    {stRecordDeleted, "Another user deleted record"},
    {stRecordNotFound, "Record was not found"},
    {stEndOfTable, "End of table"},
    {stStartOfTable, "Start of table"},
    {stTableEmpty, "Operation on empty table"},
    {stDatabaseNotOpen, "Database is not open"},
    {stCursorNotOpen, "Cursor is not open"},
    {stNoCurrentRecord, "Cursor is not positioned on a valid record"},
    {stDifferentTables, "Tables corresponding to Cursors are different"},

    {stEngineNotOpen, "The store engine is not open"},
    {stFileNotFound, "The table file does not exist"},
    {stNotOurTable, "The file is not a table of this program"},
    {stWrongStructure, "The table's fields or key are not the expected ones"},
    {stReadOnlyFile, "The table file or its folder cannot be written"},
    {stFileBusy, "The table file is locked or busy under another program"},
    {stCorruptFile, "The table file is damaged"},
    {stNoNetworkLocking,
     "The table lies on a shared folder that gives no locking between machines; "
     "open it with locking enabled"},
    {stBadPath, "The table path is empty, too long or unusable"},
    {stNoSuchField, "The table has no such field"},
    {stValueOutOfRange, "The value does not fit the field"},
    {stTextTooLong, "The text is longer than the field"},
    {stInvalidText, "The text is not valid UTF-8"},
    {stKeyViolation, "A record with this key exists already"},
    {stRuleViolation, "A value breaks the rules of the table"},
    {stDiskFull, "The disk is full"},
    {stIoError, "The table file could not be read or written"},
    {stLockFileError, "The lock file beside the table cannot be opened or used"},
    {stNoSuchLock, "No such record lock is held"},
    {stBadEngineType, "This engine type is not offered"},
    {stOutOfMemory, "Out of memory"},
    {stTooManyTables, "Too many tables are open"},
    {stFileReplaced, "The table file was replaced, moved or deleted while it was open; open it again"},
    {stNoSuchIndex, "The table file has no such index"},
    {stServerUnreachable, "The database server cannot be reached"},
    {stServerRefused, "The database server refused the connection: check the user, password and database name"},
    {stConnectionLost, "The connection to the database server was lost"},
    {stTableExists, "A table of that name exists already"},
    {stTransactionOpen, "A transaction is open already; a table cannot be opened inside one"},
    {stNoTransaction, "No transaction is open"},
    {stTransactionLost, "A failure ended the transaction; nothing of it was written"},
    {stNoCardFile, "No card file is open; open one or make a new one from the File menu"},
};

}  // namespace

// Gives a text for any int, never an empty one: 1006 gives "The table file is damaged", 205 gives
// "Internal error no: 205", and 199 gives "Undefined errorcode".
std::string statusText(int code)
{
    // The order of the rows does not affect the answer as long as no code appears twice; with a
    // duplicate, the earlier row would win.
    for (const auto& s : statusTexts)
        if (s.code == code)
            return s.text;
    // Both ends belong to the range. The table is searched first, so a row added for a code in
    // 200..250 would replace the numbered text.
    if (code >= 200 && code <= 250)
        return "Internal error no: " + std::to_string(code);
    // Reached by codes that have neither a row nor a place in the internal range, negative ones
    // included.
    return "Undefined errorcode";
}

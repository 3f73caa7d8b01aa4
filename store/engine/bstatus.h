// Result codes left in the `status` member of every store object, and their texts.
#pragma once

#include <cstdint>
#include <string>

using Retcode = std::int16_t;

enum StoreStatus : Retcode {
    stOk = 0,
    stRecordLocked = 9,        // another session holds the lock on the row
    stRecordDeleted = 50,      // the current row vanished under the cursor
    stRecordNotFound = 89,     // searchIndex found no matching row
    stEndOfTable = 101,
    stStartOfTable = 102,
    stTableEmpty = 105,
    stDatabaseNotOpen = 404,
    stCursorNotOpen = 406,
    stNoCurrentRecord = 410,
    stDifferentTables = 411,

    // Codes of this store for what can go wrong with real files; kept clear of
    // the codes above and of the internal range 200-250.
    stEngineNotOpen = 1000,
    stFileNotFound = 1001,        // the path names no file; nothing is created
    stNotOurTable = 1002,         // not a database, or not one of our tables
    stWrongStructure = 1003,      // our file, but fields or key differ
    stReadOnlyFile = 1004,        // file or its directory cannot be written
    stFileBusy = 1005,            // locked or busy under another process
    stCorruptFile = 1006,
    stNoNetworkLocking = 1007,    // shared directory mounted without locking
    stBadPath = 1008,             // over-long, empty or otherwise unusable path
    stNoSuchField = 1009,
    stValueOutOfRange = 1010,     // number does not fit the field, or text is no number
    stTextTooLong = 1011,         // more characters than the field's width
    stInvalidText = 1012,         // text is not valid UTF-8
    stKeyViolation = 1013,        // a row with that key exists already
    stRuleViolation = 1014,       // a value breaks the table's own rules
    stDiskFull = 1015,
    stIoError = 1016,
    stLockFileError = 1017,       // the lock file beside the table cannot be used
    stNoSuchLock = 1018,          // unlockRecord with a handle this cursor does not hold
    stBadEngineType = 1019,
    stOutOfMemory = 1020,
    stTooManyTables = 1021,
    stFileReplaced = 1022,        // the path no longer names the file that was opened
    stNoSuchIndex = 1023,         // a cursor asked for an index the table file lacks
    stServerUnreachable = 1024,   // no database server answers at the address
    stServerRefused = 1025,       // the server answered but refused the user, password or database
    stConnectionLost = 1026,      // the connection to the server broke during the session
    stTableExists = 1027,         // a table to be made exists already
    stTransactionOpen = 1028,     // a transaction is open already, or a table is opened inside one
    stNoTransaction = 1029,       // commit or rollback with no transaction open
    stTransactionLost = 1030,     // a failure ended the transaction: nothing of it was written
    stNoCardFile = 1031,          // a command needs the tables, and none are open
};

// The text of a status: its own text, "Internal error no: N" for 200..250,
// "Undefined errorcode" for anything else.
std::string statusText(int code);

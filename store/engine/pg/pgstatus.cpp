#include "store/engine/pg/pgstatus.h"

#include <cstring>

namespace store_detail {

namespace {

struct Mapping {
    const char* state;   // five characters match one code, two a whole class
    Retcode status;
};

// Codes before the classes they belong to: the first match wins.
constexpr Mapping sqlstateMap[] = {
    {"23505", stKeyViolation},       // unique_violation
    {"23", stRuleViolation},         // check, not-null, foreign key, exclusion
    {"55P03", stRecordLocked},       // lock_not_available
    {"40001", stFileBusy},           // serialization_failure
    {"40P01", stFileBusy},           // deadlock_detected
    {"22001", stTextTooLong},        // string_data_right_truncation
    {"22003", stValueOutOfRange},    // numeric_value_out_of_range
    {"22P02", stValueOutOfRange},    // invalid_text_representation: text is no number
    {"22021", stInvalidText},        // character_not_in_repertoire
    {"22", stRuleViolation},         // any other data exception
    {"25P02", stTransactionLost},    // in_failed_sql_transaction
    {"42P01", stFileNotFound},       // undefined_table
    {"42P07", stTableExists},        // duplicate_table
    {"42703", stWrongStructure},     // undefined_column
    {"42501", stReadOnlyFile},       // insufficient_privilege
    {"25006", stReadOnlyFile},       // read_only_sql_transaction (a standby)
    {"28", stServerRefused},         // invalid authorization
    {"3D000", stServerRefused},      // no such database
    {"08", stConnectionLost},        // connection exception
    {"57P01", stConnectionLost},     // admin_shutdown
    {"57P02", stConnectionLost},     // crash_shutdown
    {"57P03", stServerUnreachable},  // cannot_connect_now: starting or stopping
    {"53100", stDiskFull},
    {"53200", stOutOfMemory},
    {"53300", stServerRefused},      // too_many_connections
    {"58", stIoError},               // system error
    {"XX001", stCorruptFile},        // data_corrupted
    {"XX002", stCorruptFile},        // index_corrupted
    // Faults of this store's own use of the server: internal errors.
    {"42", 200},                     // syntax error or access rule
    {"XX", 201},
};

}  // namespace

Retcode statusFromSqlstate(const char* sqlstate)
{
    if (sqlstate == nullptr || std::strlen(sqlstate) != 5)
        return stConnectionLost;
    for (const auto& m : sqlstateMap)
        if (std::strncmp(sqlstate, m.state, std::strlen(m.state)) == 0)
            return m.status;
    return 250;
}

}  // namespace store_detail

// The tables' rules applied to rows as another program may have stored them: what each
// field breaks (for check), and the nearest value that keeps the rules (for export).
#pragma once

#include "store/bulk/bulkread.h"
#include "store/cards/schema.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rowrules {

struct Fault {
    std::string what;   // "not valid UTF-8", "5000 characters, more than the 25 it holds", ...
    std::string mend;   // what export writes instead: "cut to 25 characters", ...
};

// A key field: true with its value when it is a whole number within the field's range;
// otherwise false with what is wrong.
bool keyValue(const bulkload::StoredValue& value, int bits, std::int64_t& key, std::string& fault);

// A text field of the given width (multiLine: line breaks and tabs belong there, as in
// Notes): the faults found, none when it keeps the rules. mended, when given, receives
// valid UTF-8 of at most width characters: the value itself when there is no fault.
std::vector<Fault> textFaults(const bulkload::StoredValue& value, int width, bool multiLine,
                              std::string* mended = nullptr);

// textFaults for each text field of row from field from on (multi-line only CARDS'
// Notes), each fault handed to visit with its field's label. mended, when given, has a
// place for each of those fields and receives what textFaults mends them to.
void forEachTextFault(schema::Table table, const bulkload::StoredRow& row, unsigned from, std::string* mended,
                      const std::function<void(const std::string& label, const Fault& fault)>& visit);

// A stored value as it may be shown in a report: a number as it is, a text quoted (bytes
// that are no printable UTF-8 as \xNN), a blob in hex.
std::string shown(const bulkload::StoredValue& value);

// The names a report gives a row: "card 7", "entry 2 of card 7".
std::string cardName(const bulkload::StoredValue& cardNo);
std::string entryName(const bulkload::StoredValue& entryNo, const bulkload::StoredValue& cardNo);

// The user's name of a field by number: CARDS "First Name", ...; TEL "Number", ...
std::string fieldLabel(schema::Table table, unsigned fieldNo);

}  // namespace rowrules

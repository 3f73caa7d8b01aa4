// What the header names of the CSV files of common address books (and Ringlore's own)
// mean for a card, and the words of Ringlore's own CSV.
#pragma once

#include <optional>
#include <string_view>

#include "exchange/contact.h"

namespace exchange {

enum class CsvRole : unsigned char {
    text,              // one of the card's texts (field)
    middleName,        // joined to the first name after a blank
    fullName,          // the whole name, split when no given or family name is there
    street,            // a street line of an address group
    city,
    region,
    postalCode,
    country,
    formattedAddress,  // the whole address, taken when the group has no street
    phone,             // an entry of kind and description
    entryLabel,        // the label of entry group (kind, group), values' description
    entryValues,       // the numbers of entry group (kind, group), " ::: " between them
    ownKind,           // Ringlore's own entry columns of entry group
    ownDescription,
    ownNumber,
    ownDefault,
};

struct CsvColumn {
    CsvRole role = CsvRole::text;
    Field field = firstName;           // text
    bool weak = false;                 // text: passed over when another column gives the field
    int group = 0;                     // address group, entry group
    char kind = 'v';                   // phone, entryLabel, entryValues
    std::string_view description;      // phone
};

// The meaning of a header name, matched case-insensitively after trimming blanks, a
// byte-order mark and surrounding quotes; nothing for a name not known.
std::optional<CsvColumn> knownCsvColumn(std::string_view headerName);

// Ringlore's own header names: the card's fields by their labels, then these for each
// entry.
inline constexpr std::string_view ownEntryHeaders[4] = {"Kind", "Description", "Number", "Default"};  // "Tel i ..."

// An entry's kind as Ringlore's own CSV writes it (Voice, Fax, E-Mail, Other), and back;
// nothing for a word not known (compared case-insensitively).
std::string_view csvKindWord(char kind);
std::optional<char> csvKindFromWord(std::string_view word);

}  // namespace exchange

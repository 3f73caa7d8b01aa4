// The labelled lines of a card's Notes that keep what another program's card holds and
// Ringlore has no field for ("URL: https://...", "Address (Work): ..."): how the import
// writes them, and how the vCard export knows them again to write their properties.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

enum class NotesLabel {
    name,          // the whole name, when First Name and Surname cannot hold it: FN
    namePrefix,    // N's prefix
    nameSuffix,    // N's suffix
    nickname,      // NICKNAME
    url,           // URL
    birthday,      // BDAY, as the file gave it
    company,       // a further ORG
    title,         // a further TITLE
    address,       // a further ADR: "street; city; province; postal code; country"
    impp,          // an IMPP or SIP address longer than an entry holds
    tel,           // a telephone entry longer than an entry holds: TEL
    fax,
    other,
    email,         // EMAIL
    label,         // "Label of NUMBER: LABEL", an entry's label longer than its description
};

struct NotesLine {
    NotesLabel label;
    std::string qualifier;   // "Work" in "Address (Work): ...", the number of a label line
    std::string value;
};

// The line as it goes into Notes; value and qualifier one line each.
std::string notesLine(NotesLabel label, std::string_view value, std::string_view qualifier = {});

// A line of Notes read back: nothing for a line that is not one of these.
std::optional<NotesLine> parseNotesLine(std::string_view line);

// An address's parts as an address line's value, and back (five parts, missing ones empty).
std::string addressValue(const std::vector<std::string>& parts);
std::vector<std::string> addressParts(std::string_view value);

}  // namespace exchange

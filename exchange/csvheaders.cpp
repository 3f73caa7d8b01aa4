/*
 * Turns a header cell of a CSV file into what its column means for a card, and an entry's kind
 * letter into its word and back. A cell is cleaned, then compared with a constant table of
 * patterns from top to bottom, and the first pattern that fits gives the column. A number in the
 * cell, as in "Tel 3 Number", is added to the column's group, so that columns belonging together
 * can later be gathered by equal groups. Nothing here keeps state between calls.
 */
#include "exchange/csvheaders.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "exchange/csvrecords.h"
#include "store/engine/asciicase.h"

namespace exchange {

namespace {

// Address groups: a file's own names for a group all give the same one; numbered groups
// ("Address 2 - City") count from numberedAddress.
constexpr int generalAddress = 0, workAddress = 1, homeAddress = 2, otherAddress = 3, numberedAddress = 100;

// A column copied into one text field of the card. A weak one gives way: it is dropped when a
// column that is not weak gives the same field, and counts in full otherwise.
constexpr CsvColumn text(Field f, bool weak = false)
{
    CsvColumn c;
    c.field = f;
    c.weak = weak;
    return c;
}
constexpr CsvColumn role(CsvRole r, int group = 0, char kind = 'v')
{
    CsvColumn c;
    c.role = r;
    c.group = group;
    c.kind = kind;
    return c;
}
// An entry complete in one cell: the cell holds the number or address, while kind and description
// are fixed here. The description is kept as a view, so the text behind it must outlive the
// column; a literal does.
constexpr CsvColumn phone(char kind, std::string_view description)
{
    CsvColumn c = role(CsvRole::phone, 0, kind);
    c.description = description;
    return c;
}

// The name has to be in lower case because matches() lowers the file's text only: a capital in the
// table could not match. Blanks and dashes must agree exactly.
struct KnownHeader {
    std::string_view name;  // lower case; '#' stands for a number, added to the column's group
    CsvColumn column;
};

// Searched in order, so an earlier row decides if two patterns fit one name. Several names may
// share a meaning: "home street" and "home street 2" are two street columns of one group, whose
// texts the reader joins. Address 1 gives group 101 and Address 2 gives 102, clear of the named
// groups 0 to 3. In a text or phone row a '#' just has to find a number, which the reader then
// does not use.
constexpr auto knownHeaders = std::to_array<KnownHeader>({
    // Names: Ringlore, Outlook, Google (old and new), Thunderbird, Yahoo, and plain ones.
    {"first name", text(firstName)},
    {"given name", text(firstName)},
    {"first", text(firstName)},
    {"middle name", role(CsvRole::middleName)},
    {"additional name", role(CsvRole::middleName)},
    {"middle", role(CsvRole::middleName)},
    {"surname", text(surname)},
    {"last name", text(surname)},
    {"family name", text(surname)},
    {"last", text(surname)},
    {"name", role(CsvRole::fullName)},
    {"display name", role(CsvRole::fullName)},
    {"full name", role(CsvRole::fullName)},
    {"company", text(company)},
    {"organization", text(company)},
    {"organisation", text(company)},
    {"organization name", text(company)},
    {"organization # - name", text(company)},
    {"title", text(title, true)},  // Outlook's Title is the form of address; its Job Title wins
    {"job title", text(title)},
    {"organization title", text(title)},
    {"organization # - title", text(title)},
    {"notes", text(notes)},
    {"note", text(notes)},
    {"comments", text(notes)},
    {"tel", text(tel)},

    // Ringlore's own entries.
    {"tel # kind", role(CsvRole::ownKind)},
    {"tel # description", role(CsvRole::ownDescription)},
    {"tel # number", role(CsvRole::ownNumber)},
    {"tel # default", role(CsvRole::ownDefault)},

    // Addresses without a group's name: Ringlore, Apple, plain ones.
    {"address", role(CsvRole::street, generalAddress)},
    {"street", role(CsvRole::street, generalAddress)},
    {"street 2", role(CsvRole::street, generalAddress)},
    {"street 3", role(CsvRole::street, generalAddress)},
    {"city", role(CsvRole::city, generalAddress)},
    {"province", role(CsvRole::region, generalAddress)},
    {"state", role(CsvRole::region, generalAddress)},
    {"region", role(CsvRole::region, generalAddress)},
    {"postal code", role(CsvRole::postalCode, generalAddress)},
    {"zip", role(CsvRole::postalCode, generalAddress)},
    {"zip code", role(CsvRole::postalCode, generalAddress)},
    {"postcode", role(CsvRole::postalCode, generalAddress)},
    {"country", role(CsvRole::country, generalAddress)},

    // Outlook's addresses.
    {"business street", role(CsvRole::street, workAddress)},
    {"business street 2", role(CsvRole::street, workAddress)},
    {"business street 3", role(CsvRole::street, workAddress)},
    {"business po box", role(CsvRole::street, workAddress)},
    {"business city", role(CsvRole::city, workAddress)},
    {"business state", role(CsvRole::region, workAddress)},
    {"business postal code", role(CsvRole::postalCode, workAddress)},
    {"business country/region", role(CsvRole::country, workAddress)},
    {"business country", role(CsvRole::country, workAddress)},
    {"home street", role(CsvRole::street, homeAddress)},
    {"home street 2", role(CsvRole::street, homeAddress)},
    {"home street 3", role(CsvRole::street, homeAddress)},
    {"home po box", role(CsvRole::street, homeAddress)},
    {"home city", role(CsvRole::city, homeAddress)},
    {"home state", role(CsvRole::region, homeAddress)},
    {"home postal code", role(CsvRole::postalCode, homeAddress)},
    {"home country/region", role(CsvRole::country, homeAddress)},
    {"home country", role(CsvRole::country, homeAddress)},
    {"other street", role(CsvRole::street, otherAddress)},
    {"other street 2", role(CsvRole::street, otherAddress)},
    {"other street 3", role(CsvRole::street, otherAddress)},
    {"other po box", role(CsvRole::street, otherAddress)},
    {"other city", role(CsvRole::city, otherAddress)},
    {"other state", role(CsvRole::region, otherAddress)},
    {"other postal code", role(CsvRole::postalCode, otherAddress)},
    {"other country/region", role(CsvRole::country, otherAddress)},
    {"other country", role(CsvRole::country, otherAddress)},

    // Thunderbird's and Yahoo's addresses.
    {"home address", role(CsvRole::street, homeAddress)},
    {"home address 2", role(CsvRole::street, homeAddress)},
    {"home zipcode", role(CsvRole::postalCode, homeAddress)},
    {"home zip", role(CsvRole::postalCode, homeAddress)},
    {"work address", role(CsvRole::street, workAddress)},
    {"work address 2", role(CsvRole::street, workAddress)},
    {"work city", role(CsvRole::city, workAddress)},
    {"work state", role(CsvRole::region, workAddress)},
    {"work zipcode", role(CsvRole::postalCode, workAddress)},
    {"work zip", role(CsvRole::postalCode, workAddress)},
    {"work country", role(CsvRole::country, workAddress)},

    // Google's addresses.
    {"address # - street", role(CsvRole::street, numberedAddress)},
    {"address # - extended address", role(CsvRole::street, numberedAddress)},
    {"address # - po box", role(CsvRole::street, numberedAddress)},
    {"address # - city", role(CsvRole::city, numberedAddress)},
    {"address # - region", role(CsvRole::region, numberedAddress)},
    {"address # - postal code", role(CsvRole::postalCode, numberedAddress)},
    {"address # - country", role(CsvRole::country, numberedAddress)},
    {"address # - formatted", role(CsvRole::formattedAddress, numberedAddress)},

    // Telephones and e-mail of Outlook, Thunderbird, Yahoo, Apple and plain ones.
    {"business phone", phone('v', "Work")},
    {"business phone 2", phone('v', "Work")},
    {"home phone", phone('v', "Home")},
    {"home phone 2", phone('v', "Home")},
    {"mobile phone", phone('v', "Mobile")},
    {"car phone", phone('v', "Car")},
    {"other phone", phone('v', "Other")},
    {"primary phone", phone('v', "")},
    {"company main phone", phone('v', "Company")},
    {"assistant's phone", phone('v', "Assistant")},
    {"radio phone", phone('v', "Radio")},
    {"callback", phone('v', "Callback")},
    {"isdn", phone('o', "ISDN")},
    {"telex", phone('o', "Telex")},
    {"tty/tdd phone", phone('o', "TTY/TDD")},
    {"business fax", phone('f', "Work")},
    {"home fax", phone('f', "Home")},
    {"other fax", phone('f', "Other")},
    {"pager", phone('o', "Pager")},
    {"e-mail address", phone('e', "")},
    {"e-mail # address", phone('e', "")},
    {"work phone", phone('v', "Work")},
    {"fax number", phone('f', "")},
    {"pager number", phone('o', "Pager")},
    {"mobile number", phone('v', "Mobile")},
    {"primary email", phone('e', "")},
    {"secondary email", phone('e', "")},
    {"alternate email #", phone('e', "")},
    {"phone", phone('v', "")},
    {"telephone", phone('v', "")},
    {"mobile", phone('v', "Mobile")},
    {"cell", phone('v', "Mobile")},
    {"fax", phone('f', "")},
    {"e-mail", phone('e', "")},
    {"email", phone('e', "")},
    {"email address", phone('e', "")},

    // Google's numbered entries: label and values.
    {"e-mail # - type", role(CsvRole::entryLabel, 0, 'e')},
    {"e-mail # - label", role(CsvRole::entryLabel, 0, 'e')},
    {"e-mail # - value", role(CsvRole::entryValues, 0, 'e')},
    {"phone # - type", role(CsvRole::entryLabel, 0, 'v')},
    {"phone # - label", role(CsvRole::entryLabel, 0, 'v')},
    {"phone # - value", role(CsvRole::entryValues, 0, 'v')},
});

// Whether name (as read) matches pattern; number gets the value of its '#'.
bool matches(std::string_view name, std::string_view pattern, int& number)
{
    std::size_t n = 0;
    for (char p : pattern) {
        if (p == '#') {
            const std::size_t start = n;
            // Six digits at most keep the number at 999999 or below, so from_chars cannot run out
            // of range. A seventh digit is left over and fails against the next pattern character
            // or the length check, and the name does not match.
            while (n < name.size() && name[n] >= '0' && name[n] <= '9' && n - start < 6)
                ++n;
            if (n == start)
                return false;
            // number may be set although a later character fails: "Address 2 - City" leaves 2
            // behind when tried against the street pattern. The caller therefore starts from 0 for
            // each pattern.
            std::from_chars(name.data() + start, name.data() + n, number);
        } else if (n >= name.size() || store_text::lowerAscii(name[n++]) != p) {
            return false;
        }
    }
    // Text left over in name is a mismatch: "Address 2 - City" begins with "address" but must not
    // be read as a plain street.
    return n == name.size();
}

}  // namespace

// A cell "Address 2 - City" becomes the city column of group 102: 100 from the table plus 2 from
// the name. An empty name gives nothing, since no pattern is empty.
std::optional<CsvColumn> knownCsvColumn(std::string_view headerName)
{
    std::string_view name = trimmedField(headerName);
    // The mark is looked for before the quotes because it stands at the very start of a file,
    // outside a quoted first name.
    if (name.starts_with("\xEF\xBB\xBF"))
        name = trimmedField(name.substr(3));
    // Two characters are needed, or a lone quote would count as both the opening and the closing
    // one and the size minus 2 would wrap around.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = trimmedField(name.substr(1, name.size() - 2));
    for (const auto& known : knownHeaders) {
        int number = 0;
        if (matches(name, known.name, number)) {
            CsvColumn column = known.column;
            column.group += number;
            return column;
        }
    }
    return std::nullopt;
}

namespace {
// The two spellings must stay equal apart from case, or a word written by csvKindWord would not be
// read back by csvKindFromWord.
struct KindWord {
    char kind;
    std::string_view word;
    std::string_view lowerWord;
};
constexpr std::array<KindWord, 4> kindWords = {
    {{'v', "Voice", "voice"}, {'f', "Fax", "fax"}, {'e', "E-Mail", "e-mail"}, {'o', "Other", "other"}}};
}  // namespace

// A letter not in the table gives Other, so a written kind is never empty; read back, it becomes
// 'o', not the letter it was.
std::string_view csvKindWord(char kind)
{
    for (const auto& k : kindWords)
        if (k.kind == kind)
            return k.word;
    return "Other";
}

// "FAX" gives 'f'. An empty word gives nothing, just as an unknown one does, and the caller
// decides what to put in its place.
std::optional<char> csvKindFromWord(std::string_view word)
{
    word = trimmedField(word);
    const auto sameWord = [&](std::string_view lowerWord) {
        // The sizes are compared first because std::equal is given no end for the second text, and
        // because "fa" or "faxes" must not pass for "fax".
        return word.size() == lowerWord.size()
               && std::equal(word.begin(), word.end(), lowerWord.begin(),
                             [](char c, char lower) { return store_text::lowerAscii(c) == lower; });
    };
    for (const auto& k : kindWords)
        if (sameWord(k.lowerWord))
            return k.kind;
    return std::nullopt;
}

}  // namespace exchange

/*
 * Turns a comma-separated list of field names into one column meaning per position. A single
 * constexpr table drives both sides: parseColumnMap looks words up in it, and columnNames hands
 * out its words and labels without the meanings. The help text is written out separately, so a
 * name added to the table has to be added there by hand.
 */
#include "exchange/columnmap.h"

#include "store/engine/asciicase.h"

#include <array>
#include <utility>

namespace exchange {

namespace {

constexpr CsvColumn text(Field field)
{
    CsvColumn c;
    c.role = CsvRole::text;
    c.field = field;
    return c;
}

// For the parts of a name or address that are not stored straight into one text of the card. All
// of them get group 1, so repeated street columns carry the same group.
constexpr CsvColumn role(CsvRole r)
{
    CsvColumn c;
    c.role = r;
    c.group = 1;
    return c;
}

constexpr CsvColumn entry(char kind, std::string_view description)
{
    CsvColumn c;
    c.role = CsvRole::phone;
    c.kind = kind;
    c.description = description;
    return c;
}

struct Name {
    std::string_view word, label;
    CsvColumn meaning;
};

// Words must be lower case, since parseColumnMap lowers the user's name before comparing. The
// array size must match the rows: a row too few would leave an empty name in the list columnNames
// returns.
constexpr std::array<Name, 21> names = {{
    {"first", "First Name", text(firstName)},
    {"middle", "Middle Name", role(CsvRole::middleName)},
    {"surname", "Surname", text(surname)},
    {"name", "Whole Name", role(CsvRole::fullName)},
    {"company", "Company", text(company)},
    {"title", "Title", text(title)},
    {"address", "Street", role(CsvRole::street)},
    {"city", "City", role(CsvRole::city)},
    {"province", "Province", role(CsvRole::region)},
    {"postal", "Postal Code", role(CsvRole::postalCode)},
    {"country", "Country", role(CsvRole::country)},
    {"notes", "Notes", text(notes)},
    {"tel", "Telephone", entry('v', "")},
    {"home", "Home Telephone", entry('v', "Home")},
    {"work", "Work Telephone", entry('v', "Work")},
    {"mobile", "Mobile", entry('v', "Mobile")},
    {"fax", "Fax", entry('f', "")},
    {"email", "E-Mail", entry('e', "")},
    {"other", "Other Entry", entry('o', "")},
    {"workfax", "Work Fax", entry('f', "Work")},
    {"workemail", "Work E-Mail", entry('e', "Work")},
}};

// Built at compile time with static storage, so the span columnNames returns stays valid for the
// whole run.
constexpr auto nameList = [] {
    std::array<ColumnName, names.size()> list{};
    for (std::size_t i = 0; i < names.size(); ++i)
        list[i] = {names[i].word, names[i].label};
    return list;
}();

std::string_view trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::span<const ColumnName> columnNames() { return nameList; }

const char* const columnMapHelp =
    "  first, middle, surname  the parts of the name; name: the whole name, split into\n"
    "                          first name and surname\n"
    "  company, title, notes   the card's fields of those names\n"
    "  address, city, province, postal, country\n"
    "                          the address (address is the street; several are joined)\n"
    "  tel, home, work, mobile a telephone number (described Home, Work, Mobile)\n"
    "  fax, workfax            a fax number\n"
    "  email, workemail        an e-mail address\n"
    "  other                   an entry of kind Other\n"
    "  (nothing)               the column is passed over\n";

// The map is reset first and filled as names are read, so after a false return it may hold the
// columns before the bad one and should not be used.
bool parseColumnMap(std::string_view text, ColumnMap& map, std::string& error)
{
    map = ColumnMap{};
    bool any = false;
    std::size_t column = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        // When no comma is left, find gives npos and substr takes the whole rest, so the last name
        // needs no case of its own.
        const std::string name = store_text::lowerAscii(trimmed(text.substr(0, comma)));
        ++column;
        if (name.empty()) {
            // An empty name still takes its place, or later columns would shift: in "first,,email"
            // the e-mail address is column 3. A trailing comma likewise adds one empty column.
            map.columns.emplace_back();
        } else {
            std::optional<CsvColumn> found;
            for (const Name& known : names)
                if (known.word == name)
                    found = known.meaning;
            if (!found) {
                error = "column " + std::to_string(column) + ": \"" + name + "\" is not a field a column can give";
                return false;
            }
            map.columns.push_back(found);
            any = true;
        }
        map.names.push_back(name);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    // Empty text, or commas and blanks alone, gets here with only empty columns.
    if (!any) {
        error = "the column map names no field";
        return false;
    }
    return true;
}

}  // namespace exchange

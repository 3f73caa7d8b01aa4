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

constexpr std::array<std::pair<std::string_view, CsvColumn>, 21> names = {{
    {"first", text(firstName)},
    {"middle", role(CsvRole::middleName)},
    {"surname", text(surname)},
    {"name", role(CsvRole::fullName)},
    {"company", text(company)},
    {"title", text(title)},
    {"address", role(CsvRole::street)},
    {"city", role(CsvRole::city)},
    {"province", role(CsvRole::region)},
    {"postal", role(CsvRole::postalCode)},
    {"country", role(CsvRole::country)},
    {"notes", text(notes)},
    {"tel", entry('v', "")},
    {"home", entry('v', "Home")},
    {"work", entry('v', "Work")},
    {"mobile", entry('v', "Mobile")},
    {"fax", entry('f', "")},
    {"email", entry('e', "")},
    {"other", entry('o', "")},
    {"workfax", entry('f', "Work")},
    {"workemail", entry('e', "Work")},
}};

std::string_view trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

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

bool parseColumnMap(std::string_view text, ColumnMap& map, std::string& error)
{
    map = ColumnMap{};
    bool any = false;
    std::size_t column = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string name = store_text::lowerAscii(trimmed(text.substr(0, comma)));
        ++column;
        if (name.empty()) {
            map.columns.emplace_back();
        } else {
            std::optional<CsvColumn> found;
            for (const auto& [word, meaning] : names)
                if (word == name)
                    found = meaning;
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
    if (!any) {
        error = "the column map names no field";
        return false;
    }
    return true;
}

}  // namespace exchange

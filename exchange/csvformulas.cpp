/*
 * Tells which cells need a guarding apostrophe, recognises the header row of files written that
 * way, and takes the guards off again. removeFormulaGuards suits only records under a header
 * isOwnCsvHeader accepts, since elsewhere a leading apostrophe is data.
 */
#include "exchange/csvformulas.h"

#include "exchange/csvheaders.h"
#include "exchange/contact.h"
#include "store/cards/schema.h"

namespace exchange {

bool needsFormulaGuard(std::string_view cell)
{
    if (cell.empty())
        return false;
    switch (cell.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
        return true;
    default:
        return false;
    }
}

bool isOwnCsvHeader(const CsvRecord& header)
{
    // The size test comes first because the unsigned subtraction would wrap for a shorter row.
    if (header.size < fieldCount || (header.size - fieldCount) % 4 != 0)
        return false;
    for (std::size_t f = 0; f < fieldCount; ++f)
        if (header.field(f) != schema::cardsFieldLabel(static_cast<unsigned>(schema::cfFirstName + f)))
            return false;
    std::string name;
    for (std::size_t i = fieldCount; i < header.size; ++i) {
        // After eleven fields, column 11 starts "Tel 1 " and column 15 "Tel 2 ".
        name = "Tel " + std::to_string((i - fieldCount) / 4 + 1) + ' ';
        name += ownEntryHeaders[(i - fieldCount) % 4];
        if (header.field(i) != name)
            return false;
    }
    return true;
}

void removeFormulaGuards(CsvRecord& record)
{
    for (std::size_t i = 0; i < record.size; ++i)
        if (!record.fields[i].empty() && record.fields[i].front() == '\'')
            record.fields[i].erase(0, 1);
}

}  // namespace exchange

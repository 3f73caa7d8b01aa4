/*
 * Holds the two table layouts as constant data and compares a file's declared columns with them.
 * The order of the entries matters: entry i is compared with the file's column i, and a field
 * number elsewhere is the entry's index plus one. The lists are function statics, built on first
 * use, so the returned reference stays good while the program runs.
 */
#include "store/cards/tablelayout.h"

namespace store_detail {

const std::vector<ColumnSpec>& layoutOf(schema::Table table)
{
    static const std::vector<ColumnSpec> cards{
        {"CardNo", "INT32", 0, 32, 1},          {"FirstName", "VARCHAR(30)", 30, 0, 0},
        {"Surname", "VARCHAR(25)", 25, 0, 0},   {"Company", "VARCHAR(70)", 70, 0, 0},
        {"Tel", "VARCHAR(25)", 25, 0, 0},       {"Address", "VARCHAR(70)", 70, 0, 0},
        {"City", "VARCHAR(20)", 20, 0, 0},      {"Province", "VARCHAR(20)", 20, 0, 0},
        {"PostalCode", "VARCHAR(15)", 15, 0, 0}, {"Country", "VARCHAR(20)", 20, 0, 0},
        {"Notes", "VARCHAR(225)", 225, 0, 0},   {"Title", "VARCHAR(30)", 30, 0, 0},
    };
    static const std::vector<ColumnSpec> tel{
        {"EntryNo", "INT16", 0, 16, 1},       {"CardNo", "INT32", 0, 32, 2},
        {"Number", "VARCHAR(25)", 25, 0, 0},  {"Kind", "VARCHAR(1)", 1, 0, 0},
        {"Description", "VARCHAR(15)", 15, 0, 0}, {"IsDefault", "VARCHAR(1)", 1, 0, 0},
    };
    return table == schema::Table::cards ? cards : tel;
}

const char* tableNameOf(schema::Table table)
{
    return table == schema::Table::cards ? schema::cardsTableName : schema::telTableName;
}

namespace {

// Folds a-z only, independent of locale; other bytes, including UTF-8 ones, pass unchanged.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

bool matchesLayout(schema::Table table, const std::vector<DeclaredColumn>& columns)
{
    const auto& expected = layoutOf(table);
    // The sizes must agree first, because the loop indexes both lists with the same i.
    if (columns.size() != expected.size())
        return false;
    // The expected declType is compared as it stands, so layout entries must be written in upper
    // case: a file's "varchar(30)" matches "VARCHAR(30)".
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (upper(columns[i].name) != upper(expected[i].name) || upper(columns[i].declType) != expected[i].declType ||
            columns[i].keyPos != expected[i].keyPos)
            return false;
    return true;
}

}  // namespace store_detail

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

}  // namespace store_detail

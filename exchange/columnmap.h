// A user's map of a CSV file's columns to the fields of a card, for a file without a
// header row or with names Ringlore does not know: the tool's --columns, and the
// window's import.
#pragma once

#include "exchange/csvheaders.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

struct ColumnMap {
    std::vector<std::optional<CsvColumn>> columns;   // by column; nothing: passed over
    std::vector<std::string> names;                  // as the user gave them
};

// "first,surname,,email": a name of columnMapHelp for each column, in order, an empty
// one for a column passed over; columns past the last name are passed over. False with
// error set for a name not known or a map that names no column.
bool parseColumnMap(std::string_view text, ColumnMap& map, std::string& error);

// The names a map may use, in the order of columnMapHelp, each with the field it gives
// as a person would pick it from a list.
struct ColumnName {
    std::string_view word, label;
};
std::span<const ColumnName> columnNames();

// The names a map may use and what each stands for, one line each, for help texts.
extern const char* const columnMapHelp;

}  // namespace exchange

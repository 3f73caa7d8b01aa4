// The expected column layout of the two tables, as data: the file schema is made from it
// and every opened file is checked against it.
#pragma once

#include "store/cards/schema.h"

#include <string>
#include <vector>

namespace store_detail {

struct ColumnSpec {
    const char* name;
    const char* declType;   // as written in the file, e.g. "VARCHAR(30)"
    int width;              // characters for text, 0 for numbers
    int bits;               // 16 or 32 for numbers, 0 for text
    int keyPos;             // 1-based position in the primary key, 0 when not in it
};

const std::vector<ColumnSpec>& layoutOf(schema::Table table);
const char* tableNameOf(schema::Table table);

// A column as a file declares it.
struct DeclaredColumn {
    std::string name, declType;
    int keyPos = 0;
};

// Whether a file's columns, in order, are exactly table's: names (in any case),
// declared types and places in the primary key.
bool matchesLayout(schema::Table table, const std::vector<DeclaredColumn>& columns);

}  // namespace store_detail

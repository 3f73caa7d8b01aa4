// What the store knows of an open table: its fields as the file declares them and its key.
#pragma once

#include "store/engine/brecord.h"
#include "store/cards/schema.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace store_detail {

struct FieldInfo {
    std::string name;
    std::string declType;
    int width = 0;   // characters for text, 0 for numbers
    int bits = 0;    // 16 or 32 for numbers, 0 for text
};

struct TableInfo {
    schema::Table kind = schema::Table::cards;
    std::vector<FieldInfo> fields;
    std::vector<unsigned> keyFields;   // 0-based field indexes, in key order
};

// A primary key: up to two integer fields, unused ones 0.
using Key = std::array<std::int64_t, 2>;

inline int compareKeys(const Key& a, const Key& b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Where a lazily filled record fetches the fields it was not given.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Fills the fields of values whose bit is set in missing, from the row with the key
    // the values hold; askedField (0-based) is the field that was asked for.
    [[nodiscard]] virtual Retcode fetchMissing(std::vector<BRecord::Value>& values, std::uint64_t missing,
                                 unsigned askedField) = 0;
    // A field (0-based) the page did not carry was read: carry it from the next page on.
    virtual void want(unsigned field) = 0;
};

}  // namespace store_detail

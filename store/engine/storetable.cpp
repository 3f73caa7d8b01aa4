/*
 * Translates keys between an index's field order and the primary key's, using the positions that
 * KeyOrder::set works out once. It also builds a key from a row's values and packs a primary key
 * into a single lock number.
 */
#include "store/engine/storetable.h"

#include <algorithm>

namespace store_detail {

void KeyOrder::set(std::vector<unsigned> orderFields, const std::vector<unsigned>& keyFields)
{
    fields = std::move(orderFields);
    primaryPos.clear();
    // With keyFields {0, 1} and orderFields {1, 0}, primaryPos becomes {1, 0}. Each order field
    // must be one of keyFields, as find otherwise yields the position past the last one.
    for (unsigned f : fields)
        primaryPos.push_back(static_cast<std::size_t>(std::find(keyFields.begin(), keyFields.end(), f) -
                                                      keyFields.begin()));
}

Key StoreTable::toPrimary(const Key& key, int index) const
{
    const KeyOrder* order = index == 0 ? nullptr : keyOrder(index);
    if (!order)
        return key;
    Key primary{};
    // With primaryPos {1, 0}, the index key {7, 3} becomes the primary key {3, 7}; fromPrimary
    // reverses this.
    for (std::size_t i = 0; i < order->primaryPos.size(); ++i)
        primary[order->primaryPos[i]] = key[i];
    return primary;
}

Key StoreTable::fromPrimary(const Key& primary, int index) const
{
    const KeyOrder* order = index == 0 ? nullptr : keyOrder(index);
    if (!order)
        return primary;
    Key key{};
    for (std::size_t i = 0; i < order->primaryPos.size(); ++i)
        key[i] = primary[order->primaryPos[i]];
    return key;
}

bool StoreTable::keyOf(const Values& values, Key& key, int index) const
{
    key = Key{};
    const KeyOrder* order = keyOrder(index);
    if (!order)
        return false;
    for (std::size_t i = 0; i < order->fields.size(); ++i) {
        const unsigned f = order->fields[i];
        if (f >= values.size() || values[f].kind != BRecord::Value::integer)
            return false;
        key[i] = values[f].number;
    }
    return true;
}

std::uint64_t StoreTable::lockByte(const Key& key) const
{
    // CARDS: the card number; TEL: card number and entry number side by side.
    if (layout().kind == schema::Table::cards)
        return static_cast<std::uint32_t>(key[0]);
    // The primary key {2, 5} gives 5 * 65536 + 2 = 327682.
    return (std::uint64_t{static_cast<std::uint32_t>(key[1])} << 16) | static_cast<std::uint16_t>(key[0]);
}

}  // namespace store_detail

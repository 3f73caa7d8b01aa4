// How a count of matching rows compares a text field with an example: the value, with
// A-Z lower-cased and NULL read as "", against the example byte for byte.
#pragma once

namespace store_detail {

enum class TextMatch {
    firstCharacter,   // the example is the one character the value must begin with
    contains,
    equals,
    beginsWith,
};

}  // namespace store_detail

// A bulk row as either engine's loader and reader handles it: the store's text rules,
// checked before a row is sent, the row's name in messages, and a stored row read as
// the values of a card or an entry.
#pragma once

#include "store/bulk/bulkload.h"
#include "store/bulk/bulkread.h"
#include "store/cards/schema.h"
#include "store/engine/bstatus.h"

#include <string>

namespace bulkload {

// The rules each table keeps in its column constraints, checked before a row is sent so
// that a refused row costs no failed statement and is named: well-formed UTF-8 with no
// NUL (the store's own rule, which no constraint can see; stInvalidText) and the
// field's width in characters (stTextTooLong). texts are the fields from firstField on.
[[nodiscard]] Retcode checkTexts(schema::Table table, unsigned firstField, const std::string* const* texts,
                                 unsigned count);
// checkTexts for a card's texts, and for an entry's.
[[nodiscard]] Retcode checkCardTexts(const CardValues& card);
[[nodiscard]] Retcode checkTelTexts(const TelValues& tel);

std::string rowName(const CardValues& card);
std::string rowName(const TelValues& tel);

// A row as readCardRows or readTelRows give it.
void readCardValues(const StoredRow& row, CardValues& card);
void readTelValues(const StoredRow& row, TelValues& tel);

}  // namespace bulkload

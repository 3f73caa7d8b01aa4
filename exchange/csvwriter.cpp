/*
 * Writes cards as CSV text, a header row from csvHeader() and then a row for each call of
 * appendCsvRow(). Both must be given the same entryColumns, or the rows won't line up with the
 * header. Each value passes through appendField(), which sets the comma and decides on quotes.
 */
#include "exchange/csvwriter.h"

#include "exchange/csvformulas.h"
#include "exchange/csvheaders.h"
#include "store/cards/schema.h"

#include <array>
#include <cassert>
#include <string_view>

namespace exchange {

namespace {

// The bytes that make a field quoted, looked up: fields are short.
constexpr std::array<bool, 256> quotedBytes = [] {
    std::array<bool, 256> bytes{};
    for (const unsigned char c : {',', '"', '\r', '\n'})
        bytes[c] = true;
    return bytes;
}();

bool needsQuotes(std::string_view field)
{
    if (field.empty())
        return false;
    if (field.front() == ' ' || field.front() == '\t' || field.back() == ' ' || field.back() == '\t')
        return true;
    // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
    for (const char c : field)
        if (quotedBytes[static_cast<unsigned char>(c)])
            return true;
    return false;
}

void appendField(std::string& out, std::string_view field, bool first = false)
{
    if (!first)
        out += ',';
    const bool guarded = needsFormulaGuard(field);
    if (!guarded && !needsQuotes(field)) {
        out.append(field);
        return;
    }
    // A guarded field is quoted in any case, with the apostrophe inside the quotes.
    out += '"';
    if (guarded)
        out += '\'';
    // Each round copies up to and including a quote, then adds a second one: a"b is written as
    // "a""b".
    for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
        out.append(field.substr(0, quote + 1));
        out += '"';
        field.remove_prefix(quote + 1);
    }
    out.append(field);
    out += '"';
}

}  // namespace

std::string csvHeader(std::size_t entryColumns)
{
    std::string out;
    // The labels follow the order of contact.texts, which appendCsvRow() walks with the same
    // index.
    for (std::size_t f = 0; f < fieldCount; ++f)
        appendField(out, schema::cardsFieldLabel(static_cast<unsigned>(schema::cfFirstName + f)), f == 0);
    for (std::size_t i = 1; i <= entryColumns; ++i) {
        const std::string prefix = "Tel " + std::to_string(i) + ' ';
        for (std::string_view part : ownEntryHeaders)
            appendField(out, prefix + std::string(part));
    }
    out += "\r\n";
    return out;
}

void appendCsvRow(std::string& out, const Contact& contact, std::size_t entryColumns)
{
    assert(contact.entries.size() <= entryColumns);
    for (std::size_t f = 0; f < fieldCount; ++f)
        appendField(out, contact.texts[f], f == 0);
    for (std::size_t i = 0; i < entryColumns; ++i) {
        if (i >= contact.entries.size()) {
            // One comma for each of the four columns of a missing entry: with one entry and
            // entryColumns 3, the row ends in eight commas.
            out.append(",,,,");
            continue;
        }
        const ContactEntry& e = contact.entries[i];
        appendField(out, csvKindWord(e.kind));
        appendField(out, e.description);
        appendField(out, e.number);
        appendField(out, e.preference == 1 ? "Y" : "N");
    }
    out += "\r\n";
}

}  // namespace exchange

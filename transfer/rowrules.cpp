/*
 * Judges values read back from the tables against the rules of their fields, and works out in the
 * same pass how each fault reads and what the mended text is. A row enters at forEachTextFault,
 * which takes the widths from the table's layout, gives each field to textFaults and passes the
 * faults on under the field's label. Key fields go through keyValue instead, which names a fault
 * but offers no mend. shown and the two name functions turn raw values into text fit for a
 * message. Nothing is kept between calls.
 */
#include "transfer/rowrules.h"

#include "store/cards/tablelayout.h"
#include "store/engine/utf8.h"

#include <cstdio>

namespace rowrules {

namespace {

using Type = bulkload::StoredValue::Type;

constexpr const char* replacement = "\xEF\xBF\xBD";   // U+FFFD
constexpr std::size_t shownLimit = 40;

// Covers the controls below space, which include NUL, then DEL and the range U+0080 to U+009F.
// Line breaks and tabs count as controls here too; textFaults lets them back in for multi-line
// fields.
bool isControl(unsigned cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

std::string hexByte(unsigned char c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    return buf;
}

}  // namespace

// On failure key stays 0 and fault says why; on success fault is empty, so neither carries over
// from an earlier call. A real number is refused even when it has no fraction, as only the integer
// type is accepted.
bool keyValue(const bulkload::StoredValue& value, int bits, std::int64_t& key, std::string& fault)
{
    key = 0;
    fault.clear();
    if (value.type == Type::null) {
        fault = "blank";
        return false;
    }
    if (value.type != Type::integer) {
        fault = value.type == Type::blob ? "binary data, not a whole number" : "not a whole number";
        return false;
    }
    // The range is that of a signed field, one wider below zero than above. With bits 16 the limit
    // is 32768: -32768 passes, 32767 passes and 32768 does not fit.
    const std::int64_t limit = std::int64_t{1} << (bits - 1);
    if (value.number < -limit || value.number >= limit) {
        fault = "does not fit a " + std::to_string(bits) + "-bit field";
        return false;
    }
    key = value.number;
    return true;
}

namespace {

// Printable ASCII (and, multiLine, line breaks and tabs) keeps every rule but the width:
// most stored text, told apart at a fraction of the cost of decoding it.
bool plainAscii(const std::string& bytes, bool multiLine)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 || u > 0x7E) && !(multiLine && (u == '\n' || u == '\r' || u == '\t')))
            return false;
    }
    return true;
}

}  // namespace

std::vector<Fault> textFaults(const bulkload::StoredValue& value, int width, bool multiLine, std::string* mended)
{
    std::vector<Fault> faults;
    // The byte count can stand for the character count here only because plainAscii then proves
    // one byte to a character. A text with more bytes than width may still fit, so it goes to the
    // full scan below.
    if (value.type == Type::text && value.bytes.size() <= static_cast<std::size_t>(width)
        && plainAscii(value.bytes, multiLine)) {
        if (mended)
            *mended = value.bytes;
        return faults;
    }
    // The scan appends to mended, so it must start empty. Null and binary values return with it
    // still empty, but only the binary one is a fault.
    if (mended)
        mended->clear();
    if (value.type == Type::null)
        return faults;
    if (value.type == Type::blob) {
        faults.push_back({"binary data, not text", "left blank"});
        return faults;
    }
    // No return here: the value's bytes go through the same scan as a text's, so further faults
    // can follow this one.
    if (value.type != Type::text)
        faults.push_back({"a number, not text", "written as text"});

    const std::size_t n = value.bytes.size();
    bool invalid = false, nul = false, control = false;
    // chars counts what was read, a bad byte as one character, and decides the width fault. kept
    // counts what went into mended and stops it at width characters, not bytes.
    std::size_t chars = 0, kept = 0;
    const auto limit = static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < n; ++chars) {
        unsigned cp = 0;
        const std::size_t len = store_text::sequenceAt(value.bytes, i, cp);
        if (len == 0) {
            invalid = true;
            if (mended && kept < limit) {
                *mended += replacement;
                ++kept;
            }
            // Stepping over a single byte lets the scan pick up again at the next valid sequence.
            // Two bad bytes in a row therefore give two replacement characters.
            ++i;
            continue;
        }
        const bool allowed = !isControl(cp) || (multiLine && (cp == '\n' || cp == '\r' || cp == '\t'));
        // NUL is tested first because it is a control as well and would otherwise be reported as
        // one.
        if (cp == 0)
            nul = true;
        else if (!allowed)
            control = true;
        else if (mended && kept < limit) {
            mended->append(value.bytes, i, len);
            ++kept;
        }
        i += len;
    }
    if (invalid)
        faults.push_back({"not valid UTF-8", "each bad byte written as U+FFFD"});
    if (nul)
        faults.push_back({"a NUL character", "left out"});
    if (control)
        faults.push_back({"control characters", "left out"});
    // For width 3 and the text abcde, chars ends at 5 and kept at 3: mended is abc, and the fault
    // reads "5 characters, more than the 3 it holds", mended as "cut to 3 characters".
    if (chars > limit)
        faults.push_back({std::to_string(chars) + " characters, more than the " + std::to_string(width) + " it holds",
                          "cut to " + std::to_string(width) + (width == 1 ? " character" : " characters")});
    return faults;
}

std::string shown(const bulkload::StoredValue& value)
{
    switch (value.type) {
    case Type::null: return "(blank)";
    case Type::integer: return std::to_string(value.number);
    case Type::real: return value.bytes;
    case Type::blob: {
        std::string s = "x'";
        static const char hex[] = "0123456789ABCDEF";
        // A byte takes two hex digits, so half the limit is 20 bytes, or 40 digits. A longer blob
        // ends in dots before the closing quote.
        for (std::size_t i = 0; i < value.bytes.size() && i < shownLimit / 2; ++i) {
            const auto c = static_cast<unsigned char>(value.bytes[i]);
            s += hex[c >> 4];
            s += hex[c & 15];
        }
        return s + (value.bytes.size() > shownLimit / 2 ? "...'" : "'");
    }
    case Type::text: break;
    }
    const std::size_t n = value.bytes.size();
    std::string s = "\"";
    std::size_t chars = 0, i = 0;
    // The limit counts characters of the value, not of the result: an escaped one counts once
    // though it takes four or more places.
    for (; i < n && chars < shownLimit; ++chars) {
        unsigned cp = 0;
        const std::size_t len = store_text::sequenceAt(value.bytes, i, cp);
        if (len == 0 || isControl(cp)) {
            // A control above ASCII has more than one byte, and each is written out: U+0085 is
            // stored as C2 85 and shows as \xC2\x85.
            for (std::size_t k = 0; k < (len == 0 ? 1 : len); ++k)
                s += hexByte(static_cast<unsigned char>(value.bytes[i + k]));
            i += len == 0 ? 1 : len;
            continue;
        }
        // Escaping the backslash keeps a text that really contains \x41 apart from an escaped
        // byte, and escaping the quote keeps the end of the value plain.
        if (cp == '"' || cp == '\\')
            s += '\\';
        s.append(value.bytes, i, len);
        i += len;
    }
    return s + (i < n ? "...\"" : "\"");
}

std::string cardName(const bulkload::StoredValue& cardNo) { return "card " + shown(cardNo); }

std::string entryName(const bulkload::StoredValue& entryNo, const bulkload::StoredValue& cardNo)
{
    return "entry " + shown(entryNo) + " of card " + shown(cardNo);
}

void forEachTextFault(schema::Table table, const bulkload::StoredRow& row, unsigned from, std::string* mended,
                      const std::function<void(const std::string& label, const Fault& fault)>& visit)
{
    const auto& columns = store_detail::layoutOf(table);
    // Field numbers start at 1 while row and columns start at 0, so from must be at least 1.
    // mended is counted from the first field visited: with from 2, field 2 goes to mended[0] and
    // field 3 to mended[1].
    for (unsigned f = from; f <= columns.size(); ++f) {
        const bool multiLine = table == schema::Table::cards && f == schema::cfNotes;
        const std::vector<Fault> faults =
            textFaults(row[f - 1], columns[f - 1].width, multiLine, mended ? &mended[f - from] : nullptr);
        if (faults.empty())
            continue;
        const std::string label = fieldLabel(table, f);
        for (const Fault& fault : faults)
            visit(label, fault);
    }
}

std::string fieldLabel(schema::Table table, unsigned fieldNo)
{
    if (table == schema::Table::cards)
        return fieldNo == schema::cfCardNo ? "card number" : schema::cardsFieldLabel(fieldNo);
    // The empty first entry lets the field number index the array directly. Numbers past 6 give an
    // empty label.
    static const char* const tel[] = {"", "entry number", "card number", "Number", "Kind", "Description", "Default"};
    return fieldNo < 7 ? tel[fieldNo] : "";
}

}  // namespace rowrules

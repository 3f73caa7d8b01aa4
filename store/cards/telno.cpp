#include "store/cards/telno.h"

#include "store/engine/brecord.h"
#include "store/cards/schema.h"

#include <ostream>

namespace {

// Length in bytes of the UTF-8 character that starts at s[i]; a stray byte counts as one.
std::size_t charLength(const std::string& s, std::size_t i)
{
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

// Appends text to line as exactly width characters: cut after width characters (never
// inside one), padded with blanks.
void appendColumn(std::string& line, const std::string& text, int width)
{
    int used = 0;
    std::size_t i = 0;
    while (i < text.size() && used < width) {
        const std::size_t n = charLength(text, i);
        line.append(text, i, n);
        i += n;
        ++used;
    }
    line.append(static_cast<std::size_t>(width - used), ' ');
}

void keepFirstFailure(Retcode& first, Retcode status)
{
    if (first == stOk)
        first = status;
}

}  // namespace

TTelNo::TTelNo() = default;

bool TTelNo::isEqual(const TTelNo& other) const
{
    return isDeleted == 0 && number == other.number && kind == other.kind;
}

void TTelNo::printOn(std::ostream& os) const
{
    os << number;
}

// Values are read whole: the store never holds more than a field's width, and a value
// cut here would be written back cut when the entry is rewritten.
// A field that could not be read (its row gone before the field was fetched) reads as
// blank; the first such failure is returned and left in rec.status.
Retcode TTelNo::readRecord(BRecord& rec)
{
    Retcode first = stOk;
    int blank = 0;
    std::int16_t entry = 0;
    keepFirstFailure(first, rec.getField(schema::tfEntryNo, entry, blank));
    entryNo = entry;
    std::int32_t card = 0;
    keepFirstFailure(first, rec.getField(schema::tfCardNo, card, blank));
    cardNo = card;

    std::string text;
    keepFirstFailure(first, rec.getField(schema::tfNumber, text, blank));
    number = text;

    // kind is one byte: an ASCII first character is kept as it is; a first character of
    // several bytes becomes '?', which is no kind letter and so lists as "Other". A blank
    // field gives '\0' (also "Other"), which writeRecord turns back into a blank field.
    text.clear();
    keepFirstFailure(first, rec.getField(schema::tfKind, text, blank));
    if (text.empty())
        kind = '\0';
    else
        kind = static_cast<unsigned char>(text[0]) < 0x80 ? text[0] : '?';

    text.clear();
    keepFirstFailure(first, rec.getField(schema::tfDescription, text, blank));
    description = text;

    text.clear();
    keepFirstFailure(first, rec.getField(schema::tfIsDefault, text, blank));
    isDefault = !text.empty() && text[0] == 'Y' ? 1 : 0;
    return rec.status = first;
}

// rec.status is left at the first failure of the six puts (0 when all went in), so that
// a caller that reuses one buffer for several rows can tell a field that kept an older
// value.
void TTelNo::writeRecord(BRecord& rec) const
{
    Retcode first = stOk;
    keepFirstFailure(first, rec.putField(schema::tfEntryNo, entryNo));
    keepFirstFailure(first, rec.putField(schema::tfCardNo, cardNo));
    keepFirstFailure(first, rec.putField(schema::tfNumber, std::string_view(number)));
    const std::string kindText = kind == '\0' ? std::string() : std::string(1, kind);
    keepFirstFailure(first, rec.putField(schema::tfKind, std::string_view(kindText)));
    keepFirstFailure(first, rec.putField(schema::tfDescription, std::string_view(description)));
    keepFirstFailure(first, rec.putField(schema::tfIsDefault, isDefault ? "Y" : "N"));
    rec.status = first;
}

const char* TTelNo::kindWord(char kind)
{
    switch (kind) {
    case 'v': return "Voice";
    case 'f': return "Fax";
    case 'e': return "E-Mail";
    default: return "Other";
    }
}

std::string FormatEntry(const TTelNo& entry)
{
    std::string line;
    line.reserve(TTelNo::lineLength + 2 * (TTelNo::numberWidth + TTelNo::descriptionWidth));
    appendColumn(line, TTelNo::kindWord(entry.kind), 6);
    line += '\t';
    appendColumn(line, entry.description, TTelNo::descriptionWidth);
    line += " \t";
    appendColumn(line, entry.number, TTelNo::numberWidth);
    return line;
}

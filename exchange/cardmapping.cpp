#include "exchange/cardmapping.h"

#include "exchange/textcodec.h"
#include "store/cards/cardsteps.h"
#include "store/cards/schema.h"
#include "store/cards/telno.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace exchange {

namespace {

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// A one-line field: each line break (CRLF, LF or CR) becomes ", ", other control
// characters a blank, NUL nothing.
std::string oneLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isLineBreak(c)) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += ", ";
        } else if (c == '\0') {
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Notes keep their line breaks, as "\n" like the card dialog writes them.
std::string multiLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += '\n';
        } else if (c == '\0') {
        } else if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

bool hasControl(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Text fit for a field: well-formed (bytes that are not UTF-8 read as windows-1252), and
// one line unless it is a multi-line field.
std::string clean(std::string text, bool multi)
{
    if (!isValidUtf8(text))
        text = windows1252ToUtf8(text);
    if (!hasControl(text))
        return text;
    return multi ? multiLine(text) : oneLine(text);
}

// Cuts value to width characters; what was left out, empty when it fitted.
std::string cutTo(std::string& value, std::size_t width)
{
    if (value.size() <= width)
        return {};   // a byte per character at most: fits
    bool cut = false;
    std::string kept = cutToCharacters(value, width, cut);
    std::string lost = cut ? value.substr(kept.size()) : std::string();
    value = std::move(kept);
    return lost;
}

std::string cutReport(const std::string& what, std::size_t width, const std::string& lost)
{
    return what + " cut to " + std::to_string(width) + " characters, leaving out \"" + oneLine(lost) + "\"";
}

struct Entry {
    char kind;
    std::string number;
    std::string description;
    int preference;
};

std::string displayName(const ContactTexts& t)
{
    std::string name = t[firstName];
    if (!t[surname].empty())
        name += (name.empty() ? "" : " ") + t[surname];
    if (name.empty())
        name = t[company];
    return name;
}

// The entry that becomes the default: the most preferred (a telephone before an e-mail
// address at equal preference, then file order), else the first telephone, else the
// first e-mail address.
std::size_t chooseDefault(const std::vector<Entry>& entries)
{
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.preference <= 0)
            continue;
        if (!best)
            best = i;
        const Entry& b = entries[*best];
        if (e.preference < b.preference || (e.preference == b.preference && b.kind == 'e' && e.kind != 'e'))
            best = i;
    }
    if (best)
        return *best;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind != 'e')
            return i;
    return 0;
}

char knownKind(char kind)
{
    return kind == 'v' || kind == 'f' || kind == 'e' ? kind : 'o';
}

}  // namespace

MappedCard mapContact(Contact contact)
{
    MappedCard mapped;
    ContactTexts t;
    for (std::size_t f = 0; f < fieldCount; ++f)
        t[f] = clean(std::move(contact.texts[f]), f == notes);
    t[tel].clear();
    mapped.name = displayName(t);

    std::vector<Entry> entries;
    // Where each number of each kind first came, so that a card of many entries is not
    // compared entry against entry.
    std::unordered_map<std::string, std::size_t> firstOf;
    for (ContactEntry& source : contact.entries) {
        Entry e{knownKind(source.kind), clean(std::move(source.number), false),
                clean(std::move(source.description), false), source.preference};
        const auto what = [&] { return std::string(TTelNo::kindWord(e.kind)) + " entry \"" + e.number + "\""; };
        if (e.number.empty()) {
            mapped.reports.push_back(std::string(TTelNo::kindWord(e.kind)) + " entry with no number passed over");
            continue;
        }
        if (const std::string lost = cutTo(e.number, TTelNo::numberWidth); !lost.empty())
            mapped.reports.push_back(cutReport(what(), TTelNo::numberWidth, lost));
        if (const std::string lost = cutTo(e.description, TTelNo::descriptionWidth); !lost.empty() && source.labelled)
            mapped.reports.push_back(cutReport(what() + ": description", TTelNo::descriptionWidth, lost));
        // The card dialog refuses a second entry of the same number and kind.
        const auto [same, added] = firstOf.try_emplace(e.kind + e.number, entries.size());
        if (!added) {
            Entry& first = entries[same->second];
            if (e.preference > 0 && (first.preference <= 0 || e.preference < first.preference))
                first.preference = e.preference;
            mapped.reports.push_back(what() + " is there twice: the second passed over");
            continue;
        }
        entries.push_back(std::move(e));
    }

    if (t[firstName].empty()) {
        if (!t[surname].empty()) {
            t[firstName] = std::move(t[surname]);
            t[surname].clear();
            mapped.reports.push_back("no first name: the surname is taken as first name");
        } else if (!t[company].empty()) {
            t[firstName] = t[company];
            mapped.reports.push_back("no first name: the company is taken as first name");
        } else if (!entries.empty()) {
            t[firstName] = entries[chooseDefault(entries)].number;
            mapped.reports.push_back("no name or company: the default number is taken as first name");
        } else {
            mapped.usable = false;
            mapped.reports.push_back("no name, company or number: passed over");
            return mapped;
        }
        if (mapped.name.empty())
            mapped.name = t[firstName];
    }

    for (unsigned field = schema::cfFirstName; field <= schema::cfTitle; ++field) {
        const std::size_t f = field - schema::cfFirstName;
        if (f == tel)
            continue;
        const auto width = static_cast<std::size_t>(schema::cardsFieldWidth(field));
        if (const std::string lost = cutTo(t[f], width); !lost.empty())
            mapped.reports.push_back(cutReport(schema::cardsFieldLabel(field), width, lost));
        mapped.card.texts[f] = cardsteps::raiseFirstLetter(std::move(t[f]));
    }

    if (entries.empty()) {
        mapped.reports.push_back("no telephone number or e-mail address");
        return mapped;
    }
    constexpr std::size_t mostEntries = 32767;   // entry numbers are 16-bit
    if (entries.size() > mostEntries) {
        entries.resize(mostEntries);
        mapped.reports.push_back("more than " + std::to_string(mostEntries) + " entries: the rest passed over");
    }
    const std::size_t chosen = chooseDefault(entries);
    mapped.card.texts[tel] = cardsteps::raiseFirstLetter(entries[chosen].number);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bulkload::TelValues row;
        row.entryNo = static_cast<std::int16_t>(i + 1);
        row.number = entries[i].number;
        row.kind = std::string(1, entries[i].kind);
        row.description = entries[i].description;
        row.isDefault = i == chosen ? "Y" : "N";
        mapped.entries.push_back(std::move(row));
    }
    return mapped;
}

}  // namespace exchange

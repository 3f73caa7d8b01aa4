#include "exchange/cardmapping.h"

#include "exchange/noteslines.h"
#include "exchange/textcodec.h"
#include "store/bulk/rowvalues.h"
#include "store/cards/cardsteps.h"
#include "store/cards/schema.h"
#include "store/cards/telno.h"

#include <algorithm>
#include <array>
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
void cleanUp(std::string& text, bool multi)
{
    // Most values are printable ASCII, which is fit as it stands.
    if (isPrintableAscii(text))
        return;
    if (!isValidUtf8(text))
        text = windows1252ToUtf8(text);
    if (hasControl(text))
        text = multi ? multiLine(text) : oneLine(text);
}

std::string clean(std::string text, bool multi)
{
    cleanUp(text, multi);
    return text;
}

// The width of a card's field, by field number; looked up once, since every card asks.
std::size_t widthOf(unsigned field)
{
    static const auto widths = [] {
        std::array<std::size_t, schema::cfTitle + 1> w{};
        for (unsigned f = schema::cfFirstName; f < w.size(); ++f)
            w[f] = static_cast<std::size_t>(schema::cardsFieldWidth(f));
        return w;
    }();
    return widths[field];
}

// More than width characters; no byte is counted when there are not that many bytes.
bool longerThan(std::string_view text, std::size_t width)
{
    return text.size() > width && characterCount(text) > width;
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

std::string trimmedBlanks(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// A name that came as one value, split at the last blank that leaves a first name and a
// surname that fit their fields; false when no blank does.
bool splitToFit(const std::string& whole, std::string& first, std::string& last)
{
    const std::size_t firstWidth = widthOf(schema::cfFirstName);
    const std::size_t lastWidth = widthOf(schema::cfSurname);
    if (!longerThan(whole, firstWidth) && whole.find_first_of(" \t") == std::string::npos) {
        first = whole;
        last.clear();
        return true;
    }
    for (std::size_t blank = whole.find_last_of(" \t"); blank != std::string::npos && blank > 0;
         blank = whole.find_last_of(" \t", blank - 1)) {
        std::string f = trimmedBlanks(std::string_view(whole).substr(0, blank));
        std::string l = trimmedBlanks(std::string_view(whole).substr(blank + 1));
        if (longerThan(l, lastWidth))
            return false;   // moving left only makes the surname longer
        if (!f.empty() && !longerThan(f, firstWidth)) {
            first = std::move(f);
            last = std::move(l);
            return true;
        }
    }
    return false;
}

// A value too long for its field (an address: its five fields), as the line that keeps
// it whole in Notes.
struct Overflow {
    std::vector<std::size_t> fields;
    std::string line;
};

char knownKind(char kind)
{
    return kind == 'v' || kind == 'f' || kind == 'e' ? kind : 'o';
}

MappedCard mapFields(Contact contact)
{
    MappedCard mapped;
    ContactTexts& t = contact.texts;
    for (std::size_t f = 0; f < fieldCount; ++f)
        cleanUp(t[f], f == notes);
    t[tel].clear();
    std::vector<std::string> toNotes;   // labelled lines for Notes, in the order met
    if (const std::string whole = clean(std::move(contact.wholeName), false); !whole.empty()) {
        if (!splitToFit(whole, t[firstName], t[surname])) {
            toNotes.push_back("Name: " + whole);
            mapped.reports.push_back("the name \"" + whole
                                     + "\" does not fit First Name and Surname: it is kept whole in Notes");
        }
    }
    for (std::string& line : contact.extras) {
        cleanUp(line, false);
        if (!line.empty())
            toNotes.push_back(std::move(line));
    }
    mapped.name = displayName(t);

    std::vector<Entry> entries;
    entries.reserve(contact.entries.size());
    std::string firstLong;   // the first number too long for an entry, a first name of last resort
    // Where each number of each kind first came: looked for among the few entries a card
    // mostly has, and through a map once it has many, so that a card of thousands is not
    // compared entry against entry.
    constexpr std::size_t manyEntries = 16;
    std::unordered_map<std::string, std::size_t> firstOf;
    const auto sameAs = [&](const Entry& e) -> std::optional<std::size_t> {
        if (entries.size() < manyEntries) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].kind == e.kind && entries[i].number == e.number)
                    return i;
            return std::nullopt;
        }
        if (firstOf.empty())
            for (std::size_t i = 0; i < entries.size(); ++i)
                firstOf.try_emplace(entries[i].kind + entries[i].number, i);
        const auto [at, added] = firstOf.try_emplace(e.kind + e.number, entries.size());
        return added ? std::nullopt : std::optional(at->second);
    };
    for (ContactEntry& source : contact.entries) {
        cleanUp(source.number, false);
        cleanUp(source.description, false);
        Entry e{knownKind(source.kind), std::move(source.number), std::move(source.description), source.preference};
        const auto what = [&] { return std::string(TTelNo::kindWord(e.kind)) + " entry \"" + e.number + "\""; };
        if (e.number.empty()) {
            mapped.reports.push_back(std::string(TTelNo::kindWord(e.kind)) + " entry with no number passed over");
            continue;
        }
        // A number or address cut short would reach someone else: it is kept whole in Notes.
        if (longerThan(e.number, static_cast<std::size_t>(TTelNo::numberWidth))) {
            const NotesLabel label = e.kind == 'e'   ? NotesLabel::email
                                     : e.kind == 'f' ? NotesLabel::fax
                                     : e.kind == 'o' ? NotesLabel::other
                                                     : NotesLabel::tel;
            toNotes.push_back(notesLine(label, e.number, e.description));
            mapped.reports.push_back(what() + " is longer than " + std::to_string(TTelNo::numberWidth)
                                     + " characters: it is kept whole in Notes, not as an entry");
            if (firstLong.empty())
                firstLong = e.number;
            continue;
        }
        const std::string whole = e.description.size() > static_cast<std::size_t>(TTelNo::descriptionWidth)
                                      ? e.description
                                      : std::string();
        if (const std::string lost = cutTo(e.description, TTelNo::descriptionWidth); !lost.empty() && source.labelled) {
            toNotes.push_back(notesLine(NotesLabel::label, whole, e.number));
            mapped.reports.push_back(what() + ": description cut to " + std::to_string(TTelNo::descriptionWidth)
                                     + " characters; the whole label is kept in Notes");
        }
        // The card dialog refuses a second entry of the same number and kind.
        if (const std::optional<std::size_t> same = sameAs(e)) {
            Entry& first = entries[*same];
            if (e.preference > 0 && (first.preference <= 0 || e.preference < first.preference))
                first.preference = e.preference;
            mapped.reports.push_back(what() + " is there twice: the second passed over");
            continue;
        }
        entries.push_back(std::move(e));
    }

    // A name cut to its fields is kept whole beside them (a surname alone becomes the
    // first name, of First Name's width).
    const std::size_t firstWidth = widthOf(schema::cfFirstName);
    const bool nameTooLong = t[firstName].empty() ? longerThan(t[surname], firstWidth)
                                                  : longerThan(t[firstName], firstWidth)
                                                        || longerThan(t[surname], widthOf(schema::cfSurname));
    std::string wholeName = t[firstName];
    if (!t[surname].empty())
        wholeName += (wholeName.empty() ? "" : " ") + t[surname];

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
        } else if (!firstLong.empty()) {
            t[firstName] = firstLong;
            mapped.reports.push_back("no name or company: the first number or address is taken as first name");
        } else {
            mapped.usable = false;
            mapped.reports.push_back("no name, company or number: passed over");
            return mapped;
        }
        if (mapped.name.empty())
            mapped.name = t[firstName];
    }

    const bool nameLine = std::any_of(toNotes.begin(), toNotes.end(), [](const std::string& l) {
        const auto parsed = parseNotesLine(l);
        return parsed && parsed->label == NotesLabel::name;
    });
    if (nameTooLong && !nameLine)
        toNotes.insert(toNotes.begin(), notesLine(NotesLabel::name, wholeName));

    // A company, title or address too long for its field would be stored as if it were
    // whole; it goes to Notes whole instead, where the vCard export finds it again. Only
    // when Notes cannot take it either is it cut.
    std::vector<Overflow> overflows;
    const auto tooLong = [&](std::size_t f) {
        return longerThan(t[f], widthOf(static_cast<unsigned>(f) + schema::cfFirstName));
    };
    for (const auto& [f, label] : {std::pair{company, NotesLabel::company}, std::pair{title, NotesLabel::title}})
        if (tooLong(f))
            overflows.push_back({{f}, notesLine(label, t[f])});
    constexpr std::size_t addressFields[] = {address, city, province, postalCode, country};
    if (std::any_of(std::begin(addressFields), std::end(addressFields), tooLong)) {
        std::vector<std::string> parts;
        for (const std::size_t f : addressFields)
            parts.push_back(t[f]);
        overflows.push_back({{std::begin(addressFields), std::end(addressFields)},
                             notesLine(NotesLabel::address, addressValue(parts))});
    }
    const auto first = toNotes.empty() ? std::nullopt : parseNotesLine(toNotes.front());
    const std::size_t afterName = first && first->label == NotesLabel::name ? 1 : 0;
    std::vector<const Overflow*> lineOf(toNotes.size(), nullptr);
    for (std::size_t i = 0; i < overflows.size(); ++i) {
        toNotes.insert(toNotes.begin() + static_cast<std::ptrdiff_t>(afterName + i), overflows[i].line);
        lineOf.insert(lineOf.begin() + static_cast<std::ptrdiff_t>(afterName + i), &overflows[i]);
    }

    const std::size_t notesWidth = widthOf(schema::cfNotes);
    for (std::size_t i = 0; i < toNotes.size(); ++i) {
        const std::string& line = toNotes[i];
        std::string& n = t[notes];
        const bool fits = characterCount(n) + (n.empty() ? 0 : 1) + characterCount(line) <= notesWidth;
        if (fits) {
            n += (n.empty() ? "" : "\n") + line;
            ++mapped.movedToNotes;
        }
        const Overflow* o = lineOf[i];
        if (!o) {
            if (!fits)
                mapped.reports.push_back("Notes are full: \"" + line + "\" is not kept");
            continue;
        }
        if (!fits)
            continue;   // the fields keep what fits, and the cut is reported below
        for (const std::size_t f : o->fields) {
            const auto field = static_cast<unsigned>(f) + schema::cfFirstName;
            if (tooLong(f))
                mapped.reports.push_back(std::string(schema::cardsFieldLabel(field)) + " \"" + t[f]
                                         + "\" is longer than " + std::to_string(schema::cardsFieldWidth(field))
                                         + (o->fields.size() > 1 ? " characters: the whole address is kept in Notes"
                                                                 : " characters: it is kept whole in Notes"));
        }
        for (const std::size_t f : o->fields)
            t[f].clear();
    }

    for (unsigned field = schema::cfFirstName; field <= schema::cfTitle; ++field) {
        const std::size_t f = field - schema::cfFirstName;
        if (f == tel)
            continue;
        const std::size_t width = widthOf(field);
        if (const std::string lost = cutTo(t[f], width); !lost.empty())
            mapped.reports.push_back(cutReport(schema::cardsFieldLabel(field), width, lost));
        mapped.card.texts[f] = cardsteps::raiseFirstLetter(std::move(t[f]));
    }

    if (entries.empty()) {
        mapped.reports.push_back("no telephone number or e-mail address: the card is kept without one");
        return mapped;
    }
    constexpr std::size_t mostEntries = 32767;   // entry numbers are 16-bit
    if (entries.size() > mostEntries) {
        entries.resize(mostEntries);
        mapped.reports.push_back("more than " + std::to_string(mostEntries) + " entries: the rest passed over");
    }
    const std::size_t chosen = chooseDefault(entries);
    mapped.entries.reserve(entries.size());
    mapped.card.texts[tel] = cardsteps::raiseFirstLetter(entries[chosen].number);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bulkload::TelValues row;
        row.entryNo = static_cast<std::int16_t>(i + 1);
        row.number = std::move(entries[i].number);
        row.kind = std::string(1, entries[i].kind);
        row.description = std::move(entries[i].description);
        row.isDefault = i == chosen ? "Y" : "N";
        mapped.entries.push_back(std::move(row));
    }
    return mapped;
}

}  // namespace

MappedCard mapContact(Contact contact)
{
    MappedCard mapped = mapFields(std::move(contact));
    // Done here, on the reading's thread: the writer's is the one that bounds the import.
    mapped.checked = mapped.usable && bulkload::checkCardTexts(mapped.card) == stOk
                     && std::all_of(mapped.entries.begin(), mapped.entries.end(),
                                    [](const bulkload::TelValues& e) { return bulkload::checkTelTexts(e) == stOk; });
    return mapped;
}

}  // namespace exchange

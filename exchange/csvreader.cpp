/*
 * Turns CSV text into contacts, handed one by one to a sink together with warnings and problems.
 * The delimiter is settled first, then the header row or the user's map becomes a layout of column
 * numbers, and that layout is applied to each later record: names, then address, then entries. The
 * layout is not changed while rows are read, so a head can be made once and shared by readings
 * that each take a part of the file. Readers given bytes decode them to UTF-8 first; those given a
 * source take its text as it comes.
 */
#include "exchange/csvreader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exchange/csvformulas.h"
#include "exchange/csvheaders.h"
#include "exchange/csvrecords.h"
#include "exchange/encodingchoice.h"
#include "exchange/readlimits.h"
#include "exchange/textcodec.h"
#include "store/engine/asciicase.h"

namespace exchange {

namespace {

constexpr std::string_view googleSeparator = " ::: ";

struct AddressGroup {
    int id = 0;
    std::vector<std::pair<std::size_t, CsvRole>> columns;  // column order
};

// Where entries come from in each row. A column source gives at most one entry, a labelled source
// one for each number in its cell, and an own source at most one, put together from up to four
// cells. values may be unset for the last two, when the header has a label or kind column but no
// number column.
struct EntrySource {
    enum class Type { column, labelled, own } type = Type::column;
    std::size_t order = 0;  // the column that places the entries among the others
    char kind = 'v';
    std::string_view description;
    std::optional<std::size_t> values;  // column: the number; labelled: the numbers; own: the number
    std::vector<std::size_t> labels;    // labelled: label columns, in column order
    std::optional<std::size_t> ownKind, ownDescription, ownDefault;
};

// Which columns of a file's header give what, for every row.
struct Layout {
    std::vector<std::pair<std::size_t, Field>> texts;
    std::vector<std::size_t> middleNames;
    std::vector<std::size_t> fullNames;
    std::vector<AddressGroup> addresses;  // by their first column
    std::vector<EntrySource> entries;     // by order
    std::vector<std::string> passedOver;
    bool anyKnown = false;
};

}  // namespace

// What a file's header row tells the reading of every record after it.
struct CsvHead {
    char delimiter = ',';
    Layout layout;
    bool own = false;   // Ringlore's own columns
};

namespace {

// What each column gives: by the header row's names, or by the user's map.
Layout layoutOf(const std::vector<std::optional<CsvColumn>>& columns, const std::vector<std::string_view>& names)
{
    Layout layout;
    // Marked in a pass of its own, because a weak column may stand before or after the one that
    // displaces it. With both "Title" and "Job Title" in the header, "Title" is left out and named
    // among the columns passed over; alone, it fills the field.
    std::array<bool, fieldCount> strongText{};
    for (const auto& c : columns)
        if (c && c->role == CsvRole::text && !c->weak)
            strongText[c->field] = true;
    std::vector<std::pair<std::size_t, CsvColumn>> known;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::optional<CsvColumn>& c = columns[i];
        if (c && !(c->weak && strongText[c->field]))
            known.emplace_back(i, *c);
        else if (i < names.size() && !names[i].empty())
            layout.passedOver.emplace_back(names[i]);
    }
    layout.anyKnown = std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.has_value(); });

    std::map<int, std::size_t> addressIndex;
    std::map<std::pair<char, int>, std::size_t> entryIndex;
    // Finds the source for a kind and group, or adds it. Phone 1 and e-mail 1 differ in kind and
    // so stay two sources. The reference points into layout.entries and holds only until another
    // entry is added; the stored indexes hold only until the sort below.
    const auto entryFor = [&](char kind, int group, EntrySource::Type type) -> EntrySource& {
        auto [it, added] = entryIndex.try_emplace({kind, group}, layout.entries.size());
        if (added) {
            layout.entries.emplace_back();
            layout.entries.back().type = type;
            layout.entries.back().kind = kind;
            // Last place until a column sets a better one. A labelled source without a values
            // column stays there and gives no entry.
            layout.entries.back().order = SIZE_MAX;
        }
        return layout.entries[it->second];
    };

    for (const auto& [i, c] : known) {
        switch (c.role) {
        case CsvRole::text:
            layout.texts.emplace_back(i, c.field);
            break;
        case CsvRole::middleName:
            layout.middleNames.push_back(i);
            break;
        case CsvRole::fullName:
            layout.fullNames.push_back(i);
            break;
        case CsvRole::street:
        case CsvRole::city:
        case CsvRole::region:
        case CsvRole::postalCode:
        case CsvRole::country:
        case CsvRole::formattedAddress: {
            auto [it, added] = addressIndex.try_emplace(c.group, layout.addresses.size());
            if (added)
                layout.addresses.push_back({c.group, {}});
            layout.addresses[it->second].columns.emplace_back(i, c.role);
            break;
        }
        case CsvRole::phone: {
            EntrySource source;
            source.order = i;
            source.kind = c.kind;
            // A view, not a copy: the text behind a map's description must live as long as the
            // layout, which may be kept in a shared head.
            source.description = c.description;
            source.values = i;
            layout.entries.push_back(std::move(source));
            break;
        }
        case CsvRole::entryLabel:
        case CsvRole::entryValues: {
            EntrySource& source = entryFor(c.kind, c.group, EntrySource::Type::labelled);
            if (c.role == CsvRole::entryLabel) {
                source.labels.push_back(i);
            } else if (!source.values) {
                // The first values column of a group counts and gives the source its place; a
                // label column does not move it.
                source.values = i;
                source.order = i;
            }
            break;
        }
        case CsvRole::ownKind:
        case CsvRole::ownDescription:
        case CsvRole::ownNumber:
        case CsvRole::ownDefault: {
            // Kind 0 keeps Ringlore's entry groups apart from the labelled ones.
            EntrySource& source = entryFor('\0', c.group, EntrySource::Type::own);
            source.order = std::min(source.order, i);
            std::optional<std::size_t>& slot = c.role == CsvRole::ownKind          ? source.ownKind
                                               : c.role == CsvRole::ownDescription ? source.ownDescription
                                               : c.role == CsvRole::ownNumber      ? source.values
                                                                                   : source.ownDefault;
            if (!slot)
                slot = i;
            break;
        }
        }
    }
    // Sources were added when their first column turned up, which can be a label. Columns "E-mail
    // 1 - Label", "Mobile", "E-mail 1 - Value" give the e-mail source first, but with order 2;
    // sorting puts Mobile, with order 1, before it.
    std::stable_sort(layout.entries.begin(), layout.entries.end(),
                     [](const EntrySource& a, const EntrySource& b) { return a.order < b.order; });
    return layout;
}

Layout layoutOf(const CsvRecord& header)
{
    std::vector<std::optional<CsvColumn>> columns(header.size);
    std::vector<std::string_view> names(header.size);
    for (std::size_t i = 0; i < header.size; ++i) {
        // Both vectors are filled at the same index, so that a column with no known meaning can be
        // named among those passed over. The names are views into header and are copied where they
        // are kept, since the record is reused for later rows.
        columns[i] = knownCsvColumn(header.field(i));
        names[i] = header.field(i);
    }
    return layoutOf(columns, names);
}

// With a map, a first row is a header when every column the map reads numbers or
// addresses from has a text in it and none holds a digit or an '@'.
bool isHeaderRow(const CsvRecord& record, const ColumnMap& map)
{
    // Stays false when the map has no phone column: nothing then tells a header from a card, and
    // the row is kept as a card. With a phone mapped to the second column, "Name,Phone" is a
    // header and "Ann,555 1234" is a card.
    bool anyEntry = false;
    for (std::size_t i = 0; i < map.columns.size(); ++i) {
        if (!map.columns[i] || map.columns[i]->role != CsvRole::phone)
            continue;
        anyEntry = true;
        const std::string_view cell = record.field(i);
        if (cell.empty() || cell.find_first_of("0123456789@") != std::string_view::npos)
            return false;
    }
    return anyEntry;
}

std::string_view firstNonEmpty(const CsvRecord& record, const std::vector<std::size_t>& columns)
{
    for (std::size_t i : columns)
        if (!record.field(i).empty())
            return record.field(i);
    return {};
}

// Puts the separator only between parts that have text, so empty cells leave no stray commas or
// blanks.
void appendJoined(std::string& out, std::string_view part, std::string_view separator)
{
    if (part.empty())
        return;
    if (!out.empty())
        out.append(separator);
    out.append(part);
}

void readNames(const Layout& layout, const CsvRecord& record, Contact& contact)
{
    ContactTexts& texts = contact.texts;
    for (const auto& [i, field] : layout.texts)
        if (texts[field].empty() && !record.field(i).empty())
            texts[field] = record.field(i);
    // Added before the check for a name: "Ann" and "B." give "Ann B.", and a middle name alone
    // becomes the first name and keeps the whole name from being used.
    appendJoined(texts[firstName], firstNonEmpty(record, layout.middleNames), " ");
    if (!texts[firstName].empty() || !texts[surname].empty())
        return;
    // A whole name only: its last word is the surname.
    const std::string_view name = trimmedField(firstNonEmpty(record, layout.fullNames));
    contact.wholeName = name;
    // "Ann B. Lee" is cut at its last blank into "Ann B." and "Lee". The left part is trimmed
    // because several blanks may stand before the surname. A name of one word becomes the surname.
    const std::size_t blank = name.find_last_of(" \t");
    if (blank == std::string_view::npos) {
        texts[surname] = name;
        return;
    }
    texts[firstName] = trimmedField(name.substr(0, blank));
    texts[surname] = name.substr(blank + 1);
}

// The first group of address columns with anything in it; groups are never mixed.
void readAddress(const Layout& layout, const CsvRecord& record, Contact& contact)
{
    for (const AddressGroup& group : layout.addresses) {
        // One cell with text settles on a group: if the first group holds just a country, a fuller
        // later group is still not looked at.
        const bool filled = std::any_of(group.columns.begin(), group.columns.end(),
                                        [&](const auto& c) { return !record.field(c.first).empty(); });
        if (!filled)
            continue;
        // Kept apart until the whole group is read, since its column may come before the street
        // columns. It is used only when there is no street text, so the address is not given
        // twice.
        std::string formatted;
        ContactTexts& texts = contact.texts;
        for (const auto& [i, role] : group.columns) {
            const std::string_view value = record.field(i);
            switch (role) {
            case CsvRole::street:
                appendJoined(texts[address], value, ", ");
                break;
            case CsvRole::formattedAddress:
                appendJoined(formatted, value, ", ");
                break;
            default: {
                const Field f = role == CsvRole::city     ? city
                                : role == CsvRole::region ? province
                                : role == CsvRole::postalCode ? postalCode
                                                              : country;
                if (texts[f].empty())
                    texts[f] = value;
            }
            }
        }
        if (texts[address].empty())
            texts[address] = std::move(formatted);
        return;
    }
}

// "a ::: b" gives a and b, and an empty cell gives no items. An empty item before a separator is
// kept, so that numbers and labels still pair by position; a separator at the very end adds none.
// The items are views into values.
std::vector<std::string_view> googleItems(std::string_view values)
{
    std::vector<std::string_view> items;
    while (!values.empty()) {
        const std::size_t cut = values.find(googleSeparator);
        items.push_back(values.substr(0, cut));
        values = cut == std::string_view::npos ? std::string_view() : values.substr(cut + googleSeparator.size());
    }
    return items;
}

// "* " marks Google's primary item.
std::string_view withoutStar(std::string_view label)
{
    if (label.starts_with("* "))
        label.remove_prefix(2);
    return label;
}

// The label decides for telephone sources only. "Home Fax" gives 'f' because fax may stand
// anywhere in it, while pager has to be the whole label; all else, an empty label included, is
// 'v'.
char labelledKind(char sourceKind, std::string_view label)
{
    if (sourceKind == 'e')
        return 'e';
    const std::string lower = store_text::lowerAscii(label);
    if (lower.find("fax") != std::string::npos)
        return 'f';
    return lower == "pager" ? 'o' : 'v';
}

void readOwnEntry(const EntrySource& source, const CsvRecord& record, Contact& contact)
{
    const auto value = [&](const std::optional<std::size_t>& column) {
        return column ? record.field(*column) : std::string_view();
    };
    const std::string_view kindWord = value(source.ownKind);
    // A default mark alone makes no entry. The columns are the same for every row, so a card with
    // fewer entries leaves the rest of them empty.
    if (kindWord.empty() && value(source.ownDescription).empty() && value(source.values).empty())
        return;
    ContactEntry entry;
    if (!kindWord.empty()) {
        const std::optional<char> kind = csvKindFromWord(kindWord);
        // An unknown word does not lose the entry: it is read as 'o' with a warning. An empty word
        // beside filled cells leaves the kind a new entry starts with and gives no warning.
        entry.kind = kind.value_or('o');
        if (!kind)
            contact.warnings.push_back("the kind \"" + std::string(kindWord) + "\" of the entry \"" +
                                       std::string(value(source.values)) + "\" is not known; read as Other");
    }
    entry.description = value(source.ownDescription);
    entry.labelled = true;
    entry.number = value(source.values);
    const std::string_view isDefault = trimmedField(value(source.ownDefault));
    entry.preference = isDefault == "y" || isDefault == "Y" ? 1 : 0;
    contact.entries.push_back(std::move(entry));
}

void readEntries(const Layout& layout, const CsvRecord& record, Contact& contact)
{
    // Room for what most rows fill; a header of thousands of entry columns may give few.
    contact.entries.reserve(std::min<std::size_t>(layout.entries.size(), 8));
    for (const EntrySource& source : layout.entries) {
        switch (source.type) {
        case EntrySource::Type::column: {
            const std::string_view number = record.field(*source.values);
            if (!number.empty())
                contact.entries.push_back({source.kind, std::string(number), std::string(source.description)});
            break;
        }
        case EntrySource::Type::labelled: {
            if (!source.values)
                break;
            // A label of as many items as there are numbers labels each; else the whole label does.
            const std::vector<std::string_view> numbers = googleItems(record.field(*source.values));
            const std::string_view label = firstNonEmpty(record, source.labels);
            std::vector<std::string_view> labels = googleItems(label);
            // Numbers "555 1 ::: 555 2" with the label "Home ::: Work" become Home and Work in
            // turn; with the label "Mobile" both are Mobile. Afterwards labels is as long as
            // numbers, so labels[n] below is in range.
            if (labels.size() != numbers.size())
                labels.assign(numbers.size(), label);
            for (std::size_t n = 0; n < numbers.size(); ++n) {
                // Skipped here and not taken out beforehand, so that later numbers keep their own
                // labels.
                if (numbers[n].empty())
                    continue;
                const std::string_view description = withoutStar(labels[n]);
                contact.entries.push_back({labelledKind(source.kind, description), std::string(numbers[n]),
                                           std::string(description), true});
            }
            break;
        }
        case EntrySource::Type::own:
            readOwnEntry(source, record, contact);
            break;
        }
    }
    // The tel text becomes an entry only when no other source gave one. readNames fills that text
    // and must therefore have run before.
    if (contact.entries.empty() && !contact.texts[tel].empty())
        contact.entries.push_back({'v', contact.texts[tel], ""});
}

std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names)
        appendJoined(out, name, ", ");
    return out;
}

// The file's text as UTF-8, in the encoding its mark, the user or the detector gives.
std::string fileText(std::string_view bytes, const std::string& given, ReadSink& sink)
{
    // A mark in the file outranks the encoding the user gave, so given is not looked at here.
    if (hasUnicodeMark(bytes)) {
        bool replaced = false;
        std::string text = fileTextToUtf8(bytes, replaced);
        if (replaced)
            sink.warning("characters of the file that its Unicode encoding does not allow were replaced");
        return text;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // An empty iconvName means UTF-8. Valid text is then copied without a word; each other way out
    // from here leaves a warning, so that a wrong choice can be noticed.
    const EncodingChoice choice = chooseEncoding(bytes, given);
    std::string text;
    bool replaced = false;
    if (choice.iconvName.empty()) {
        if (isValidUtf8(bytes))
            return std::string(bytes);
        charsetToUtf8(bytes, "UTF-8", text, replaced);
        sink.warning("the file is not UTF-8 throughout: characters not valid in it were replaced");
        return text;
    }
    if (!charsetToUtf8(bytes, choice.iconvName, text, replaced)) {
        sink.warning("the encoding " + choice.shownName + " is not known; the file was read as windows-1252");
        return windows1252ToUtf8(bytes);
    }
    sink.warning(encodingReport(choice) + (replaced ? "; characters not valid in it were replaced" : ""));
    return text;
}

// A first line like "sep=;" names the delimiter.
std::optional<char> declaredDelimiter(std::string_view text)
{
    if (text.size() < 5 || !text.starts_with("sep="))
        return std::nullopt;
    const char d = text[4];
    // The character has to end the line: "sep=;" names the semicolon, while "sep=x,name" is an
    // ordinary header. A quote or line break cannot part fields, and for an empty "sep=" the line
    // break itself stands in this place.
    const bool alone = text.size() == 5 || text[5] == '\r' || text[5] == '\n';
    if (!alone || d == '"' || d == '\r' || d == '\n')
        return std::nullopt;
    return d;
}

constexpr std::string_view unclosedMessage = "a quoted field is not closed before the end of the file";

std::string tooLargeMessage(std::string_view what, std::string_view fields)
{
    return std::string(what) + " has more than " + std::to_string(limits::csvFields) + " " + std::string(fields)
           + " or is longer than " + limits::mebibytes(limits::lineBytes);
}

// Sets the delimiter of records by their head row, or by a "sep=" line, passed over.
void startRecords(CsvRecords& records)
{
    // Has to run before the first record is read, since the delimiter decides where fields end.
    // The "sep=" line is then skipped, or it would be taken for the header row.
    const std::optional<char> declared = declaredDelimiter(records.head());
    records.setDelimiter(declared.value_or(chooseCsvDelimiter(records.head())));
    if (declared)
        records.skipLine();
}

// Reads the first record that is not blank: the header row, or a first card.
CsvRecords::Next firstRecord(CsvRecords& records, CsvRecord& record)
{
    CsvRecords::Next next;
    while ((next = records.next(record)) == CsvRecords::Next::record && record.blank()) {
    }
    return next;
}

// Takes the warnings of a reading nobody is told about.
class QuietSink : public ReadSink {
public:
    void warning(std::string) override {}
    void problem(ReadProblem) override {}
    void contact(Contact) override {}
};

// Reads the header row (the first record that is not blank) and says what it tells;
// none, after the problem is told, when no card can follow it. record and next are then
// the header's, or the first card's when first is set.
std::optional<CsvHead> readHead(CsvRecords& records, CsvRecord& record, CsvRecords::Next& next, bool& first,
                                ReadSink& sink, const ReadOptions& options)
{
    next = firstRecord(records, record);
    if (next == CsvRecords::Next::end) {
        sink.problem({record.line, "the file holds no header row"});
        return std::nullopt;
    }
    if (next == CsvRecords::Next::unclosedQuote) {
        sink.problem({record.line, std::string(unclosedMessage)});
        return std::nullopt;
    }
    // With a map the names of the first row are not needed, so one that is too large does not stop
    // the reading: it is passed on as a first card, and readBody reports it and goes on.
    if (next == CsvRecords::Next::tooLarge && !options.columns) {
        sink.problem({record.line, tooLargeMessage("the header row", "columns") + ": the file is not read"});
        return std::nullopt;
    }
    CsvHead head;
    head.delimiter = records.delimiter();
    head.layout = options.columns ? layoutOf(options.columns->columns, {}) : layoutOf(record);
    if (!head.layout.anyKnown) {
        sink.problem({record.line, "no column of the header row is known: " + joined(head.layout.passedOver)
                                       + " (--columns says which column is which)"});
        return std::nullopt;
    }
    if (!head.layout.passedOver.empty())
        sink.warning("columns passed over: " + joined(head.layout.passedOver));
    head.own = !options.columns && isOwnCsvHeader(record);
    // With a map, the first row is a card unless it is plainly a header.
    first = options.columns && (next == CsvRecords::Next::tooLarge || !isHeaderRow(record, *options.columns));
    if (options.columns && !first)
        sink.warning("line " + std::to_string(record.line) + " is taken for a header row and passed over");
    return head;
}

// The cards of the records after the header, each handed to sink as it is read; first:
// record (read as next says) is the first of them. A part may end the reading between
// two records.
void readBody(CsvRecords& records, CsvRecord& record, CsvRecords::Next next, bool first, const CsvHead& head,
              ReadSink& sink, TextPart* part)
{
    for (;;) {
        if (!first) {
            // Tested between records, so no card is cut in two. Reaching until is not enough:
            // endsAt has the last word, and while it says no the reading goes on past that offset.
            if (part != nullptr && records.offset() >= part->until && part->endsAt(records.offset(), records.line()))
                return;
            next = records.next(record);
            if (next != CsvRecords::Next::record && next != CsvRecords::Next::tooLarge)
                break;
        }
        first = false;
        if (next == CsvRecords::Next::tooLarge) {
            sink.problem({record.line, tooLargeMessage("the record", "fields")});
            continue;
        }
        if (record.blank())
            continue;
        // Has to come before the three steps below, which copy the cells into the contact. In
        // files without the program's own columns the cells are kept as they stand.
        if (head.own)
            removeFormulaGuards(record);
        Contact contact;
        contact.line = record.line;
        readNames(head.layout, record, contact);
        readAddress(head.layout, record, contact);
        readEntries(head.layout, record, contact);
        sink.contact(std::move(contact));
    }
    // The plain end of the text needs no word. An unclosed quote is reported, and its record is
    // not handed over as a card.
    if (next == CsvRecords::Next::unclosedQuote)
        sink.problem({record.line, std::string(unclosedMessage)});
}

// The cards of records, each handed to sink as it is read.
void readRecords(CsvRecords& records, ReadSink& sink, const ReadOptions& options, TextPart* part = nullptr)
{
    // readHead may leave a first card in record, with next and first saying so; all three have to
    // reach readBody unchanged.
    CsvRecord record;
    CsvRecords::Next next{};
    bool first = false;
    const std::optional<CsvHead> head = readHead(records, record, next, first, sink, options);
    if (head)
        readBody(records, record, next, first, *head, sink, part);
}

}  // namespace

void readCsv(std::string_view fileBytes, ReadSink& sink, const ReadOptions& options)
{
    const std::string text = fileText(fileBytes, options.encoding, sink);
    CsvRecords records(text, ',');
    startRecords(records);
    readRecords(records, sink, options);
}

void readCsv(TextSource& source, const StreamFacts& facts, ReadSink& sink, const ReadOptions& options)
{
    CsvRecords records(source, facts.hasLf);
    startRecords(records);
    readRecords(records, sink, options);
}

// For a part that begins with the file's head: it settles delimiter and header itself, then stops
// where part says.
void readCsv(TextSource& source, const StreamFacts& facts, ReadSink& sink, const ReadOptions& options, TextPart& part)
{
    CsvRecords records(source, facts.hasLf, part.firstLine);
    startRecords(records);
    readRecords(records, sink, options, &part);
}

// Makes the head that readings of later parts share. Null means no card can follow. The reason is
// dropped with the quiet sink, so it has to be told by a reading that has a sink of its own.
std::shared_ptr<const CsvHead> readCsvHead(TextSource& source, const StreamFacts& facts, const ReadOptions& options)
{
    CsvRecords records(source, facts.hasLf);
    startRecords(records);
    CsvRecord record;
    CsvRecords::Next next{};
    bool first = false;
    QuietSink quiet;
    std::optional<CsvHead> head = readHead(records, record, next, first, quiet, options);
    return head ? std::make_shared<const CsvHead>(std::move(*head)) : nullptr;
}

// Takes delimiter and layout from head and does not look for them, since a later part starts with
// an ordinary record. Next::record is just a start value: with first false it is replaced before
// it is looked at.
void readCsv(TextSource& source, const StreamFacts& facts, const CsvHead& head, ReadSink& sink, TextPart& part)
{
    CsvRecords records(source, facts.hasLf, part.firstLine);
    records.setDelimiter(head.delimiter);
    CsvRecord record;
    readBody(records, record, CsvRecords::Next::record, false, head, sink, &part);
}

ReadResult readCsv(std::string_view fileBytes, const ReadOptions& options)
{
    ReadResult result;
    ResultSink sink(result);
    readCsv(fileBytes, sink, options);
    return result;
}

}  // namespace exchange

namespace exchange {

// Shows the first rows as cells, the header row among them, decoded and split as in a real
// reading.
CsvPreview previewCsv(std::string_view fileBytes, std::size_t rows, const std::string& encoding)
{
    CsvPreview preview;
    QuietSink quiet;
    const std::string text = fileText(fileBytes, encoding, quiet);
    CsvRecords records(text, ',');
    startRecords(records);
    CsvRecord record;
    CsvRecords::Next next = firstRecord(records, record);
    if (next == CsvRecords::Next::record)
        preview.headerKnown = layoutOf(record).anyKnown;
    // The step of the loop also runs on continue, so blank and too large records are passed over
    // without counting towards rows.
    for (; preview.rows.size() < rows && next != CsvRecords::Next::end; next = records.next(record)) {
        if (next != CsvRecords::Next::record && next != CsvRecords::Next::unclosedQuote)
            continue;   // too large to show
        if (record.blank())
            continue;
        // size bounds the copy, not the end of fields, because the record is reused and fields may
        // hold more strings than this row has.
        preview.rows.emplace_back(record.fields.begin(), record.fields.begin() + static_cast<long>(record.size));
        preview.columns = std::max(preview.columns, record.size);
        // The open field has run to the end of the text, so this row is shown as the last one.
        if (next == CsvRecords::Next::unclosedQuote)
            break;
    }
    return preview;
}

}  // namespace exchange

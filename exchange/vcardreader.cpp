#include "exchange/vcardreader.h"

#include "exchange/readlimits.h"
#include "exchange/textcodec.h"
#include "exchange/typewords.h"
#include "exchange/vcardlines.h"
#include "exchange/vcardproperty.h"
#include "store/engine/asciicase.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

namespace exchange {

namespace {

bool startsWith(std::string_view text, std::string_view mark)
{
    return text.substr(0, mark.size()) == mark;
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isCardMark(const VCardProperty& p, std::string_view upperName)
{
    return p.is(upperName) && equalsUpper(trimmed(p.value), "VCARD");
}

void joinNonEmpty(std::string& out, std::string_view part, std::string_view separator)
{
    if (part.empty())
        return;
    if (!out.empty())
        out += separator;
    out += part;
}

std::string_view withoutAppleWrapping(std::string_view label)
{
    constexpr std::string_view open = "_$!<";
    constexpr std::string_view close = ">!$_";
    if (label.size() >= open.size() + close.size() && startsWith(label, open)
        && label.substr(label.size() - close.size()) == close)
        return label.substr(open.size(), label.size() - open.size() - close.size());
    return label;
}

struct PendingEntry {
    ContactEntry entry;
    std::string group;   // lower case
    std::vector<std::string> types;
};

// What one card's properties give, gathered until its END:VCARD decides the names and
// the entries' labels.
class CardBuilder {
public:
    CardBuilder(long line, bool fileIsUnicode) : fileIsUnicode_(fileIsUnicode) { contact_.line = line; }

    void add(const VCardProperty& p);
    // Something the user should hear about this card, such as a line passed over.
    void note(std::string text) { contact_.warnings.push_back(std::move(text)); }
    Contact finish();

private:
    std::string text(const VCardProperty& p) { return decodeValue(p, fileIsUnicode_, contact_.warnings); }
    void addName(const VCardProperty& p);
    void addAddress(const VCardProperty& p);
    void addOrganisation(const VCardProperty& p);
    void addEntry(const VCardProperty& p, bool email);
    void nameFromFormatted();

    Contact contact_;
    bool fileIsUnicode_;
    bool haveName_ = false, haveFormatted_ = false, haveOrg_ = false, haveTitle_ = false, haveAddress_ = false;
    bool companyCard_ = false;
    std::string formatted_, orgFirst_;
    std::vector<PendingEntry> entries_;
    std::size_t entriesPassedOver_ = 0;
    std::unordered_map<std::string, std::string> labels_;   // group (lower case): its first label
};

void CardBuilder::add(const VCardProperty& p)
{
    if (p.is("TEL")) {
        addEntry(p, false);
    } else if (p.is("EMAIL")) {
        addEntry(p, true);
    } else if (p.is("N")) {
        if (!haveName_)
            addName(p);
    } else if (p.is("FN")) {
        if (!haveFormatted_) {
            haveFormatted_ = true;
            formatted_ = unescapeText(text(p));
        }
    } else if (p.is("ORG")) {
        if (!haveOrg_)
            addOrganisation(p);
    } else if (p.is("TITLE")) {
        if (!haveTitle_) {
            haveTitle_ = true;
            contact_.texts[title] = unescapeText(text(p));
        }
    } else if (p.is("NOTE")) {
        joinNonEmpty(contact_.texts[notes], unescapeText(text(p)), "\n");
    } else if (p.is("ADR")) {
        if (!haveAddress_)
            addAddress(p);
    } else if (p.is("X-ABLABEL")) {
        if (!p.group.empty())
            labels_.try_emplace(store_text::lowerAscii(p.group), unescapeText(text(p)));
    } else if (p.is("X-ABSHOWAS")) {
        companyCard_ = companyCard_ || equalsUpper(trimmed(p.value), "COMPANY");
    } else if (p.is("KIND")) {
        companyCard_ = companyCard_ || equalsUpper(trimmed(p.value), "ORG");
    }
}

void CardBuilder::addName(const VCardProperty& p)
{
    haveName_ = true;
    const std::string value = text(p);
    const std::vector<std::string_view> parts = splitComponents(value);
    const auto part = [&](std::size_t i) { return i < parts.size() ? unescapeText(parts[i], true) : std::string(); };
    contact_.texts[surname] = part(0);
    std::string first = part(1);
    joinNonEmpty(first, part(2), " ");
    contact_.texts[firstName] = std::move(first);
}

void CardBuilder::addOrganisation(const VCardProperty& p)
{
    haveOrg_ = true;
    const std::string value = text(p);
    const std::vector<std::string_view> parts = splitComponents(value);
    orgFirst_ = unescapeText(parts.front());
    for (const auto part : parts)
        joinNonEmpty(contact_.texts[company], unescapeText(part), ", ");
}

void CardBuilder::addAddress(const VCardProperty& p)
{
    haveAddress_ = true;
    const std::string value = text(p);
    const std::vector<std::string_view> parts = splitComponents(value);
    const auto part = [&](std::size_t i) { return i < parts.size() ? unescapeText(parts[i]) : std::string(); };
    std::string street = part(2);
    joinNonEmpty(street, part(1), ", ");
    joinNonEmpty(street, part(0), ", ");
    contact_.texts[address] = std::move(street);
    contact_.texts[city] = part(3);
    contact_.texts[province] = part(4);
    contact_.texts[postalCode] = part(5);
    contact_.texts[country] = part(6);
}

void CardBuilder::addEntry(const VCardProperty& p, bool email)
{
    if (entries_.size() == limits::cardEntries) {
        ++entriesPassedOver_;
        return;
    }
    PendingEntry e;
    e.group = store_text::lowerAscii(p.group);
    int preference = 0;
    bool plainText = false;   // VALUE=text: a "tel:" in front is part of the number
    const auto prefer = [&](int n) { preference = preference == 0 ? n : std::min(preference, n); };
    for (const auto& param : p.parameters) {
        if (param.name.empty()) {
            if (equalsUpper(param.value, "PREF"))
                prefer(1);
            else if (!equalsUpper(param.value, "QUOTED-PRINTABLE") && !equalsUpper(param.value, "BASE64")
                     && !equalsUpper(param.value, "8BIT") && !equalsUpper(param.value, "7BIT"))
                e.types.push_back(store_text::lowerAscii(param.value));
        } else if (equalsUpper(param.name, "TYPE")) {
            // A quoted list (TYPE="work,voice") arrives as one value.
            std::string_view rest = param.value;
            while (true) {
                const std::size_t comma = rest.find(',');
                const std::string_view word = rest.substr(0, comma);
                if (!word.empty())
                    e.types.push_back(store_text::lowerAscii(word));
                if (equalsUpper(word, "PREF"))
                    prefer(1);
                if (comma == std::string_view::npos)
                    break;
                rest.remove_prefix(comma + 1);
            }
        } else if (equalsUpper(param.name, "VALUE")) {
            plainText = equalsUpper(trimmed(param.value), "TEXT");
        } else if (equalsUpper(param.name, "PREF")) {
            int n = 1;
            const std::string_view v = trimmed(param.value);
            std::from_chars(v.data(), v.data() + v.size(), n);
            prefer(std::clamp(n, 1, 100));
        }
    }
    e.entry.kind = email ? 'e' : kindFromTypes(e.types);
    e.entry.preference = preference;
    std::string number = unescapeText(text(p));
    if (!email && !plainText && number.size() >= 4 && equalsUpper(std::string_view(number).substr(0, 4), "TEL:"))
        number.erase(0, 4);
    e.entry.number = std::move(number);
    entries_.push_back(std::move(e));
}

void CardBuilder::nameFromFormatted()
{
    const std::string_view fn = trimmed(formatted_);
    if (fn.empty() || companyCard_ || (haveOrg_ && (fn == contact_.texts[company] || fn == orgFirst_)))
        return;
    const std::size_t blank = fn.find_last_of(" \t");
    if (blank == std::string_view::npos) {
        contact_.texts[firstName] = std::string(fn);
        contact_.texts[surname].clear();
        return;
    }
    contact_.texts[firstName] = std::string(trimmed(fn.substr(0, blank)));
    contact_.texts[surname] = std::string(fn.substr(blank + 1));
}

Contact CardBuilder::finish()
{
    if (entriesPassedOver_ > 0)
        contact_.warnings.push_back("more than " + std::to_string(limits::cardEntries)
                                    + " telephone numbers and e-mail addresses: "
                                    + std::to_string(entriesPassedOver_) + " passed over");
    if (contact_.texts[firstName].empty() && contact_.texts[surname].empty())
        nameFromFormatted();
    for (auto& e : entries_) {
        const auto label = e.group.empty() ? labels_.end() : labels_.find(e.group);
        const std::string_view shown = label == labels_.end() ? std::string_view() : withoutAppleWrapping(label->second);
        if (!shown.empty()) {
            e.entry.description = std::string(shown);
            e.entry.labelled = true;
        } else {
            e.entry.description = descriptionFromTypes(e.types);
        }
        contact_.entries.push_back(std::move(e.entry));
    }
    return std::move(contact_);
}

}  // namespace

void readVCards(std::string_view fileBytes, ReadSink& sink)
{
    std::string converted;
    const bool fileIsUnicode = hasUnicodeMark(fileBytes);
    if (fileIsUnicode) {
        bool notUtf8 = false;
        converted = fileTextToUtf8(fileBytes, notUtf8);
        if (notUtf8)
            sink.warning("The file has characters not valid in its Unicode encoding; they were replaced");
        fileBytes = converted;
    } else if (startsWith(fileBytes, "\xEF\xBB\xBF")) {
        fileBytes.remove_prefix(3);
    }

    VCardLines lines(fileBytes);
    VCardProperty p;
    std::string_view line;
    long number = 0;
    bool anyCard = false;

    // The cards begun and not yet ended, the innermost last: a card may hold another
    // (an AGENT's, or one a program wrote inside it), and each is a card of its own.
    struct OpenCard {
        CardBuilder builder;
        long line;
        std::string fault;      // why the card cannot be read; empty while it can
        std::size_t bytes = 0;  // of its lines, inner cards' included
    };
    std::vector<OpenCard> open;
    constexpr std::size_t deepest = 8;

    const auto begin = [&](long at) {
        anyCard = true;
        if (!open.empty())
            open.back().builder.note("line " + std::to_string(at)
                                     + " begins a card inside this one: it is read as a card of its own");
        open.push_back({CardBuilder(at, fileIsUnicode), at, {}, 0});
    };
    const auto end = [&] {
        OpenCard& c = open.back();
        if (c.fault.empty())
            sink.contact(c.builder.finish());
        else
            sink.problem({c.line, std::move(c.fault)});
        open.pop_back();
    };

    while (lines.next(line, number)) {
        const PropertySyntax syntax = parseProperty(line, p);
        const bool ok = syntax == PropertySyntax::ok;
        if (open.empty()) {
            if (ok && isCardMark(p, "BEGIN"))
                begin(number);
            continue;
        }
        // What a card that cannot be read held so far is let go at once.
        const auto refuse = [&](OpenCard& c, std::string why) {
            if (!c.fault.empty())
                return;
            c.fault = std::move(why);
            c.builder = CardBuilder(c.line, fileIsUnicode);
        };
        for (OpenCard& c : open) {
            c.bytes += line.size();
            if (c.bytes > limits::cardBytes)
                refuse(c, "the card is larger than " + limits::mebibytes(limits::cardBytes));
        }
        OpenCard& card = open.back();
        if (lines.tooLong())
            refuse(card, "line " + std::to_string(number) + " is longer than " + limits::mebibytes(limits::lineBytes));
        const bool comment = trimmed(line).substr(0, 1) == "#";
        if (comment || !ok) {
            if (card.fault.empty())
                card.builder.note("line " + std::to_string(number) + " passed over: "
                                  + (comment ? std::string("it is a comment")
                                     : syntax == PropertySyntax::noColon ? "it is not a vCard property (it has no ':')"
                                                                         : "it holds a vCard property without a name"));
            continue;
        }
        const bool agentCard = p.is("AGENT") && equalsUpper(trimmed(p.value), "BEGIN:VCARD");
        if (isCardMark(p, "BEGIN") || agentCard) {
            if (open.size() == deepest) {
                refuse(card, "line " + std::to_string(number) + " begins a card nested more than "
                                 + std::to_string(deepest) + " deep");
                // Its END is taken for this card's.
                continue;
            }
            begin(number);
            continue;
        }
        if (isCardMark(p, "END")) {
            end();
            continue;
        }
        if (card.fault.empty())
            card.builder.add(p);
    }
    while (!open.empty()) {
        if (open.back().fault.empty())
            open.back().builder.note("no END:VCARD before the end of the file: the card is kept as read");
        end();
    }
    if (!anyCard)
        sink.problem({1, "the file holds no vCard (no BEGIN:VCARD line)"});
}

ReadResult readVCards(std::string_view fileBytes)
{
    ReadResult result;
    ResultSink sink(result);
    readVCards(fileBytes, sink);
    return result;
}

}  // namespace exchange

#include "exchange/vcardwriter.h"

#include "exchange/noteslines.h"
#include "exchange/typewords.h"
#include "exchange/vcardproperty.h"
#include "exchange/vcardescape.h"
#include "exchange/vcardfolding.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace exchange {

namespace {

class CardWriter {
public:
    CardWriter(std::string& out, VCardVersion version) : out_(out), version_(version) {}

    void line(std::string_view text)
    {
        out_ += text;
        out_ += "\r\n";
    }

    // name may carry a group and parameters; each component is escaped on its own and
    // the components are joined by ';'. In 2.1 a comma is escaped only where readers take
    // it for a list separator (the parts of a name, as Outlook writes them).
    void property(std::string_view name, std::initializer_list<std::string_view> components, bool lists = false)
    {
        const Escape escape21 = lists ? appendEscaped21List : appendEscaped21;
        const std::size_t start = out_.size();
        out_ += name;
        if (version_ == VCardVersion::v21) {
            const bool quoted = std::any_of(components.begin(), components.end(),
                                            [](std::string_view c) { return needsQuotedPrintable(c); });
            if (quoted) {
                scratch_.clear();
                joinComponents(scratch_, components, escape21);
                out_ += ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
                appendQuotedPrintable(out_, scratch_, out_.size() - start);
                out_ += "\r\n";
                return;
            }
            out_ += ':';
            joinComponents(out_, components, escape21);
        } else {
            out_ += ':';
            joinComponents(out_, components, appendEscaped);
        }
        endFoldedLine(out_, start);
    }

    void entry(const ContactEntry& e, int& groups);
    void address(const std::vector<std::string>& parts, std::string_view qualifier, int& groups);

private:
    using Escape = void (*)(std::string&, std::string_view);

    static void joinComponents(std::string& to, std::initializer_list<std::string_view> components, Escape escape)
    {
        bool first = true;
        for (const auto c : components) {
            if (!first)
                to += ';';
            first = false;
            escape(to, c);
        }
    }

    void appendTypeWord(std::string& to, std::string_view word) const
    {
        if (version_ == VCardVersion::v40) {
            to += word;
            return;
        }
        for (const char c : word)
            to += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }

    std::string& out_;
    VCardVersion version_;
    std::string scratch_;
    std::string name_;
};

// The description's type words, when they give it back exactly and, with the kind's
// words, still read as the entry's kind.
std::optional<std::vector<std::string>> descriptionTypes(const ContactEntry& e, const std::vector<std::string>& kindWords)
{
    if (e.description.empty())
        return std::vector<std::string>{};
    auto words = typesForDescription(e.description);
    if (!words || e.kind == 'e')
        return words;
    std::vector<std::string> all = *words;
    all.insert(all.end(), kindWords.begin(), kindWords.end());
    if (kindFromTypes(all) != e.kind)
        return std::nullopt;
    return words;
}

void CardWriter::entry(const ContactEntry& e, int& groups)
{
    const bool email = e.kind == 'e';
    std::vector<std::string> kindWords = kindTypes(e.kind);
    const auto words = descriptionTypes(e, kindWords);
    // A description that goes as a label still tells other programs what it can by type
    // words (a "Mobile" is a cell), as long as they read as the entry's kind.
    std::vector<std::string> types = words ? *words : typesSuggestedBy(e.description);
    types.insert(types.end(), kindWords.begin(), kindWords.end());
    if (!words && !email && kindFromTypes(types) != e.kind)
        types = kindWords;
    if (email && version_ != VCardVersion::v40)
        types.emplace_back("internet");
    const bool preferred = e.preference > 0;

    name_.clear();
    std::string group;
    if (!words) {
        group = "item" + std::to_string(++groups) + ".";
        name_ += group;
    }
    name_ += email ? "EMAIL" : "TEL";
    if (version_ == VCardVersion::v21) {
        if (preferred)
            types.emplace_back("pref");
        for (const auto& t : types) {
            name_ += ';';
            appendTypeWord(name_, t);
        }
    } else {
        if (preferred && version_ == VCardVersion::v30)
            types.emplace_back("pref");
        for (std::size_t i = 0; i < types.size(); ++i) {
            name_ += i == 0 ? ";TYPE=" : ",";
            appendTypeWord(name_, types[i]);
        }
        if (preferred && version_ == VCardVersion::v40)
            name_ += ";PREF=" + std::to_string(std::min(e.preference, 100));
    }
    // Readers take "tel:" in front of a number for a URI's scheme; this number has it as
    // its own text.
    if (!email && e.number.size() >= 4 && equalsUpper(std::string_view(e.number).substr(0, 4), "TEL:"))
        name_ += ";VALUE=text";
    property(name_, {e.number});
    if (!words)
        property(group + "X-ABLabel", {e.description});
}

void CardWriter::address(const std::vector<std::string>& parts, std::string_view qualifier, int& groups)
{
    const auto words = qualifier.empty() ? std::optional<std::vector<std::string>>(std::vector<std::string>{})
                                         : typesForDescription(qualifier);
    name_.clear();
    std::string group;
    if (!words) {
        group = "item" + std::to_string(++groups) + ".";
        name_ += group;
    }
    name_ += "ADR";
    if (words)
        for (std::size_t i = 0; i < words->size(); ++i) {
            name_ += version_ == VCardVersion::v21 ? ";" : i == 0 ? ";TYPE=" : ",";
            appendTypeWord(name_, (*words)[i]);
        }
    property(name_, {"", "", parts[0], parts[1], parts[2], parts[3], parts[4]});
    if (!words)
        property(group + "X-ABLabel", {qualifier});
}

// A card's Notes taken apart: the labelled lines that give properties back, and the
// rest, which is the NOTE.
struct NotesParts {
    std::string note;
    std::vector<NotesLine> lines;
    std::optional<std::string> name, prefix, suffix;
};

NotesParts splitNotes(std::string_view notesText)
{
    NotesParts parts;
    if (notesText.empty())
        return parts;
    std::vector<std::string_view> rest;
    while (true) {
        const std::size_t nl = notesText.find('\n');
        const std::string_view line = notesText.substr(0, nl);
        std::optional<NotesLine> parsed = parseNotesLine(line);
        std::optional<std::string>* single = !parsed                                    ? nullptr
                                             : parsed->label == NotesLabel::name       ? &parts.name
                                             : parsed->label == NotesLabel::namePrefix ? &parts.prefix
                                             : parsed->label == NotesLabel::nameSuffix ? &parts.suffix
                                                                                       : nullptr;
        if (parsed && single && !*single)
            *single = std::move(parsed->value);
        else if (parsed && !single)
            parts.lines.push_back(std::move(*parsed));
        else
            rest.push_back(line);
        if (nl == std::string_view::npos)
            break;
        notesText.remove_prefix(nl + 1);
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i > 0)
            parts.note += '\n';
        parts.note += rest[i];
    }
    return parts;
}

std::string_view versionText(VCardVersion version)
{
    switch (version) {
    case VCardVersion::v21: return "VERSION:2.1";
    case VCardVersion::v30: return "VERSION:3.0";
    case VCardVersion::v40: break;
    }
    return "VERSION:4.0";
}

}  // namespace

void appendVCard(std::string& out, const Contact& contact, VCardVersion version)
{
    const ContactTexts& t = contact.texts;
    std::size_t needed = 160 + 64 * contact.entries.size() + t[notes].size();
    for (const auto& text : t)
        needed += text.size() * 2;
    // Grown by doubling, so that a string of many cards is not copied card by card.
    if (out.capacity() - out.size() < needed)
        out.reserve(std::max(out.capacity() * 2, out.size() + needed));
    CardWriter w(out, version);
    w.line("BEGIN:VCARD");
    w.line(versionText(version));
    const NotesParts fromNotes = splitNotes(t[notes]);
    w.property("N", {t[surname], t[firstName], "", fromNotes.prefix.value_or(""), fromNotes.suffix.value_or("")}, true);

    std::string fullName = t[firstName];
    if (!fullName.empty() && !t[surname].empty())
        fullName += ' ';
    fullName += t[surname];
    if (fromNotes.name)
        fullName = *fromNotes.name;
    w.property("FN", {fullName.empty() ? std::string_view(t[company]) : std::string_view(fullName)});

    if (!t[company].empty())
        w.property("ORG", {t[company]});
    if (!t[title].empty())
        w.property("TITLE", {t[title]});
    if (!t[address].empty() || !t[city].empty() || !t[province].empty() || !t[postalCode].empty() || !t[country].empty())
        w.property("ADR", {"", "", t[address], t[city], t[province], t[postalCode], t[country]});
    if (!fromNotes.note.empty())
        w.property("NOTE", {fromNotes.note});

    int groups = 0;
    std::vector<bool> labelUsed(fromNotes.lines.size(), false);
    for (const auto& e : contact.entries) {
        // An entry's whole label, where its description holds only the start of it.
        const ContactEntry* written = &e;
        ContactEntry labelled;
        for (std::size_t i = 0; i < fromNotes.lines.size(); ++i) {
            const NotesLine& l = fromNotes.lines[i];
            if (l.label == NotesLabel::label && !labelUsed[i] && l.qualifier == e.number && l.value.starts_with(e.description)) {
                labelUsed[i] = true;
                labelled = e;
                labelled.description = l.value;
                written = &labelled;
                break;
            }
        }
        w.entry(*written, groups);
    }
    std::string unmatched;   // label lines of no entry stay text
    for (std::size_t i = 0; i < fromNotes.lines.size(); ++i) {
        const NotesLine& l = fromNotes.lines[i];
        switch (l.label) {
        case NotesLabel::nickname: w.property("NICKNAME", {l.value}); break;
        case NotesLabel::url: w.property("URL", {l.value}); break;
        case NotesLabel::birthday: w.property("BDAY", {l.value}); break;
        case NotesLabel::company: w.property("ORG", {l.value}); break;
        case NotesLabel::title: w.property("TITLE", {l.value}); break;
        case NotesLabel::impp: w.property("IMPP", {l.value}); break;
        case NotesLabel::address: w.address(addressParts(l.value), l.qualifier, groups); break;
        case NotesLabel::tel:
        case NotesLabel::fax:
        case NotesLabel::other:
        case NotesLabel::email: {
            ContactEntry e;
            e.kind = l.label == NotesLabel::email ? 'e' : l.label == NotesLabel::fax ? 'f' : l.label == NotesLabel::other ? 'o' : 'v';
            e.number = l.value;
            e.description = l.qualifier;
            w.entry(e, groups);
            break;
        }
        case NotesLabel::label:
            if (!labelUsed[i])
                unmatched += (unmatched.empty() ? "" : "\n") + notesLine(l.label, l.value, l.qualifier);
            break;
        default: break;
        }
    }
    if (!unmatched.empty())
        w.property("NOTE", {unmatched});
    w.line("END:VCARD");
}

}  // namespace exchange

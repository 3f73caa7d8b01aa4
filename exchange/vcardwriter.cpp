/*
 * Appends a Contact to a string as vCard text of version 2.1, 3.0 or 4.0. append() has splitNotes
 * take the labelled lines out of the contact's Notes, then writes through a short-lived
 * CardWriter, which also turns those lines back into properties. A description that type words
 * cannot give back exactly goes out as an X-ABLabel, tied to its property by a group name. Buffers
 * and worked-out entry heads live in Kept and are reused from card to card, so one VCardWriter
 * must not serve two threads at once.
 */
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
#include <unordered_map>
#include <vector>

namespace exchange {

namespace {

// What an entry's kind, description and preference make of its property's name: from
// TEL or EMAIL through its type words; label when the description goes as an X-ABLabel.
struct EntryHead {
    // What stands in front of the value, such as "TEL;TYPE=WORK,VOICE", without the group, 4.0's
    // PREF and VALUE=text, which entry() adds.
    std::string name;
    bool label = false;
};

// Working out an entry's head takes several small vectors of words; an export meets the
// same few descriptions again and again. Bounded, so that memory stays flat.
constexpr std::size_t keptHeads = 4096;

class CardWriter {
public:
    CardWriter(std::string& out, VCardVersion version, std::string& scratch, std::string& name,
               std::string& group, std::unordered_map<std::string, EntryHead>& heads, std::string& key)
        : out_(out), version_(version), scratch_(scratch), name_(name), group_(group), heads_(heads), key_(key)
    {
    }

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
        // out_ already holds earlier lines, so the width used on this one has to be measured from
        // start.
        const std::size_t start = out_.size();
        out_ += name;
        if (version_ == VCardVersion::v21) {
            // One component that needs quoted-printable puts the whole value into it, as the
            // encoding is stated once for the property. The value is escaped and joined in
            // scratch_ before it is encoded, so the components must not be views into scratch_.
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

    const EntryHead& headOf(const ContactEntry& e);
    EntryHead workOutHead(const ContactEntry& e) const;

    // Empty components keep their ';', because readers go by position: Doe, John and three empty
    // ones give "Doe;John;;;".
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
    std::string& scratch_;
    std::string& name_;
    std::string& group_;
    std::unordered_map<std::string, EntryHead>& heads_;
    std::string& key_;
};

// The description's type words, when they give it back exactly and, with the kind's
// words, still read as the entry's kind.
std::optional<std::vector<std::string>> descriptionTypes(const ContactEntry& e, const std::vector<std::string>& kindWords)
{
    // An empty list means that neither words nor a label are needed; nullopt tells workOutHead
    // that a label is.
    if (e.description.empty())
        return std::vector<std::string>{};
    auto words = typesForDescription(e.description);
    if (!words || e.kind == 'e')
        return words;
    // A reader works out the kind from all the words together, so description words that would tip
    // it to another kind are given up for a label.
    std::vector<std::string> all = *words;
    all.insert(all.end(), kindWords.begin(), kindWords.end());
    if (kindFromTypes(all) != e.kind)
        return std::nullopt;
    return words;
}

// Joins the description's words, the kind's, internet for e-mail before 4.0, and pref. From work,
// voice and pref, 2.1 makes "TEL;WORK;VOICE;PREF" and 3.0 "TEL;TYPE=WORK,VOICE,PREF"; in 4.0 the
// preference is left to entry().
EntryHead CardWriter::workOutHead(const ContactEntry& e) const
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

    EntryHead head;
    head.label = !words;
    head.name = email ? "EMAIL" : "TEL";
    if (version_ == VCardVersion::v21) {
        if (preferred)
            types.emplace_back("pref");
        for (const auto& t : types) {
            head.name += ';';
            appendTypeWord(head.name, t);
        }
    } else {
        if (preferred && version_ == VCardVersion::v30)
            types.emplace_back("pref");
        for (std::size_t i = 0; i < types.size(); ++i) {
            head.name += i == 0 ? ";TYPE=" : ",";
            appendTypeWord(head.name, types[i]);
        }
    }
    return head;
}

// The key is the kind, p or - for the preference, and the description: a preferred 'v' entry
// called Desk has "vpDesk". The version is not part of it, as the heads belong to one writer. The
// reference holds until a later call, which may clear the map.
const EntryHead& CardWriter::headOf(const ContactEntry& e)
{
    key_.clear();
    key_ += e.kind;
    key_ += e.preference > 0 ? 'p' : '-';
    key_ += e.description;
    if (const auto found = heads_.find(key_); found != heads_.end())
        return found->second;
    if (heads_.size() >= keptHeads)
        heads_.clear();
    return heads_.emplace(key_, workOutHead(e)).first->second;
}

void CardWriter::entry(const ContactEntry& e, int& groups)
{
    const EntryHead& head = headOf(e);
    name_.clear();
    if (head.label) {
        // The number goes up through a card's entries and further addresses, so a group such as
        // item1 ties one label to one property.
        group_.assign("item");
        group_ += std::to_string(++groups);
        group_ += '.';
        name_ += group_;
    }
    name_ += head.name;
    // 4.0 gives the number itself, at most 100. It is added here, so that entries that differ only
    // in it can share one kept head.
    if (e.preference > 0 && version_ == VCardVersion::v40) {
        name_ += ";PREF=";
        name_ += std::to_string(std::min(e.preference, 100));
    }
    // Readers take "tel:" in front of a number for a URI's scheme; this number has it as
    // its own text.
    if (e.kind != 'e' && e.number.size() >= 4 && equalsUpper(std::string_view(e.number).substr(0, 4), "TEL:"))
        name_ += ";VALUE=text";
    property(name_, {e.number});
    // property() has copied name_ into the output by now, so the buffer can be filled again for
    // the label's line.
    if (head.label) {
        name_.assign(group_);
        name_ += "X-ABLabel";
        property(name_, {e.description});
    }
}

// Writes a further address kept in Notes. parts must hold at least five fields, street to country.
// The post box and extended address go out empty, since the reader joins them to the street.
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

// The first name, prefix and suffix lines are taken out as single values; a second one of the same
// label stays in the note as text. parts is reused from card to card, hence the clearing.
void splitNotes(std::string_view notesText, NotesParts& parts)
{
    parts.note.clear();
    parts.lines.clear();
    parts.name.reset();
    parts.prefix.reset();
    parts.suffix.reset();
    if (notesText.empty())
        return;
    // A flag and not a test for an empty note, so that a blank line at the start survives: a blank
    // line and "Hello" come out with the break still in front of Hello.
    bool firstRest = true;
    while (true) {
        const std::size_t nl = notesText.find('\n');
        const std::string_view line = notesText.substr(0, nl);
        std::optional<NotesLine> parsed = parseNotesLine(line);
        std::optional<std::string>* single = !parsed                                    ? nullptr
                                             : parsed->label == NotesLabel::name       ? &parts.name
                                             : parsed->label == NotesLabel::namePrefix ? &parts.prefix
                                             : parsed->label == NotesLabel::nameSuffix ? &parts.suffix
                                                                                       : nullptr;
        if (parsed && single && !*single) {
            *single = std::move(parsed->value);
        } else if (parsed && !single) {
            parts.lines.push_back(std::move(*parsed));
        } else {
            if (!firstRest)
                parts.note += '\n';
            firstRest = false;
            parts.note += line;
        }
        if (nl == std::string_view::npos)
            break;
        notesText.remove_prefix(nl + 1);
    }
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

// The heads are worked out for one version, so version must not change while heads holds any.
struct VCardWriter::Kept {
    VCardVersion version;
    std::string scratch, name, group, key, fullName;
    std::unordered_map<std::string, EntryHead> heads;
    NotesParts fromNotes;
};

VCardWriter::VCardWriter(VCardVersion version) : kept_(std::make_unique<Kept>())
{
    kept_->version = version;
}

// Defined here because destroying kept_ needs Kept to be complete.
VCardWriter::~VCardWriter() = default;

// Meant for a single card; for many, one VCardWriter keeps its buffers and heads between them.
void appendVCard(std::string& out, const Contact& contact, VCardVersion version)
{
    VCardWriter(version).append(out, contact);
}

void VCardWriter::append(std::string& out, const Contact& contact)
{
    Kept& k = *kept_;
    const VCardVersion version = k.version;
    const ContactTexts& t = contact.texts;
    // An estimate and not a limit: two entries and 100 bytes of text outside Notes ask for 160 +
    // 128 + 200 = 488 bytes.
    std::size_t needed = 160 + 64 * contact.entries.size() + t[notes].size();
    for (const auto& text : t)
        needed += text.size() * 2;
    // Grown by doubling, so that a string of many cards is not copied card by card.
    if (out.capacity() - out.size() < needed)
        out.reserve(std::max(out.capacity() * 2, out.size() + needed));
    CardWriter w(out, version, k.scratch, k.name, k.group, k.heads, k.key);
    w.line("BEGIN:VCARD");
    w.line(versionText(version));
    NotesParts& fromNotes = k.fromNotes;
    splitNotes(t[notes], fromNotes);
    // Written even when both names are empty. The third component, further names, stays empty
    // because the reader joins those to the first name.
    w.property("N", {t[surname], t[firstName], "", fromNotes.prefix.value_or(""), fromNotes.suffix.value_or("")}, true);

    std::string& fullName = k.fullName;
    fullName.assign(t[firstName]);
    if (!fullName.empty() && !t[surname].empty())
        fullName += ' ';
    fullName += t[surname];
    // The name line in Notes holds an FN that differed from the joined names, so it goes before
    // them. With no name at all the company stands in, and the reader, finding FN equal to ORG,
    // makes no person's name of it.
    if (fromNotes.name)
        fullName.assign(*fromNotes.name);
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
    // Marks label lines already given to an entry, so that two entries with the same number can
    // each get their own.
    std::vector<bool> labelUsed(fromNotes.lines.size(), false);
    for (const auto& e : contact.entries) {
        // An entry's whole label, where its description holds only the start of it.
        const ContactEntry* written = &e;
        ContactEntry labelled;
        for (std::size_t i = 0; i < fromNotes.lines.size(); ++i) {
            const NotesLine& l = fromNotes.lines[i];
            // A label line names its entry by number and holds the whole description: "Reception
            // desk" fits an entry of that number described as "Reception des". An entry without a
            // description takes the first unused line of its number.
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
    // A further ORG or TITLE follows the contact's own where there is one, so a reader that keeps
    // the first gets the right one.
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
            // Numbers kept as lines of Notes go through entry() too, and so get type words or a
            // label by the same rules.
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
        // Name, prefix and suffix lines do not come here, as splitNotes keeps them out of lines.
        default: break;
        }
    }
    // May be the card's second NOTE; the reader joins them with a line break, so the text comes
    // back together in Notes.
    if (!unmatched.empty())
        w.property("NOTE", {unmatched});
    w.line("END:VCARD");
}

}  // namespace exchange

/*
 * Turns vCard text into Contact records and hands them to a ReadSink as they end. The public
 * overloads differ in where the text comes from and meet in readLines, which parses lines into
 * properties, keeps a stack of open cards and feeds the innermost one's CardBuilder. The builder
 * gathers values as they come and settles them in finish(), because a label or a company mark may
 * follow the property it bears on. A card escaped inside an AGENT value goes back through
 * readCards one level deeper, with AgentSink relaying the results. Builders share one Scratch, so
 * a decoded view must be used up before the next value is decoded.
 */
#include "exchange/vcardreader.h"

#include "exchange/noteslines.h"
#include "exchange/readlimits.h"
#include "exchange/textcodec.h"
#include "exchange/typewords.h"
#include "exchange/vcardlines.h"
#include "exchange/vcardproperty.h"
#include "store/cards/telno.h"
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

// Strips blanks and tabs only; a text of nothing else comes out empty. Past that check some other
// character exists, so find_last_not_of cannot fail.
std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Matches a BEGIN:VCARD or END:VCARD line, by upperName. Blanks around the value are allowed, so
// "END: VCARD " still closes a card.
bool isCardMark(const VCardProperty& p, std::string_view upperName)
{
    return p.is(upperName) && equalsUpper(trimmed(p.value), "VCARD");
}

// The separator goes in only between texts that are both there, so missing components leave no
// stray commas: "", "Acme", "" and "Sales" with ", " give "Acme, Sales".
void joinNonEmpty(std::string& out, std::string_view part, std::string_view separator)
{
    if (part.empty())
        return;
    if (!out.empty())
        out += separator;
    out += part;
}

// Apple writes its built-in labels as _$!<Home>!$_, here 12 characters, of which 4 in front and 4
// behind are cut to leave Home. A label without both halves comes back whole; the size test keeps
// the halves from overlapping.
std::string_view withoutAppleWrapping(std::string_view label)
{
    constexpr std::string_view open = "_$!<";
    constexpr std::string_view close = ">!$_";
    if (label.size() >= open.size() + close.size() && startsWith(label, open)
        && label.substr(label.size() - close.size()) == close)
        return label.substr(open.size(), label.size() - open.size() - close.size());
    return label;
}

// An entry together with the texts its description may come from, kept apart until finish() can
// choose between them.
struct PendingEntry {
    ContactEntry entry;
    std::string group;   // lower case
    std::string typeDescription;   // what its type words say
    std::string custom;  // the words of x- types other than Ringlore's own, as written
    std::string protocol;   // of an IMPP or SIP address, the description it falls back on
};

// Room that every card's reading uses again, so that a card's values need not each
// allocate their own.
struct Scratch {
    std::string value;                     // a value that had something undone
    // Views into the value split last, so they must be read before that value's buffer is written
    // again.
    std::vector<std::string_view> parts;   // the components of a structured value
    std::vector<std::string> types;        // an entry's type words, in lower case
    std::string form;                      // a form of the name, to compare
};

// The first label of each group (lower case) of a card: looked for in a list while the
// card has few, through a map once it has many.
class GroupLabels {
public:
    // The first label of a group wins. The 17th group puts all 17 into index_ at once, and from
    // the 18th on just the new one is added. index_ holds positions and not pointers, because
    // list_ moves its elements when it grows.
    void add(std::string group, std::string label)
    {
        if (find(group) != nullptr)
            return;
        list_.emplace_back(std::move(group), std::move(label));
        if (list_.size() == few + 1) {
            for (std::size_t i = 0; i < list_.size(); ++i)
                index_.try_emplace(list_[i].first, i);
        } else if (list_.size() > few + 1) {
            index_.try_emplace(list_.back().first, list_.size() - 1);
        }
    }
    // The result points into list_ and holds until the next add(). The comparison is exact, so
    // group must be in lower case already.
    const std::string* find(std::string_view group) const
    {
        if (list_.size() <= few) {
            for (const auto& [g, label] : list_)
                if (g == group)
                    return &label;
            return nullptr;
        }
        const auto at = index_.find(std::string(group));
        return at == index_.end() ? nullptr : &list_[at->second].second;
    }

private:
    static constexpr std::size_t few = 16;
    std::vector<std::pair<std::string, std::string>> list_;
    std::unordered_map<std::string, std::size_t> index_;
};

// A further address, for Notes once its group's label is known.
struct PendingAddress {
    std::size_t extra;   // its place among the card's extras
    std::string group;
    std::vector<std::string> parts;
    std::string qualifier;   // from its type words
};

// The messaging properties some programs write in place of IMPP, and the protocol each names.
constexpr std::pair<std::string_view, std::string_view> messagingProperties[] = {
    {"IMPP", ""}, {"X-SIP", "SIP"}, {"X-JABBER", "XMPP"}, {"X-AIM", "AIM"}, {"X-ICQ", "ICQ"},
    {"X-MSN", "MSN"}, {"X-YAHOO", "Yahoo"}, {"X-SKYPE", "Skype"}, {"X-SKYPE-USERNAME", "Skype"},
    {"X-GTALK", "Google Talk"}, {"X-GOOGLE-TALK", "Google Talk"}, {"X-QQ", "QQ"},
};

// A label some program wrote as a type word, as it wrote it ("x-" left off).
void addCustomWord(std::string& custom, std::string_view word)
{
    // A bare "X-" is kept rather than cut to nothing. Several words are joined by blanks: X-Front
    // and X-Desk give "Front Desk".
    if (word.size() > 2 && equalsUpper(word.substr(0, 2), "X-"))
        word.remove_prefix(2);
    joinNonEmpty(custom, word, " ");
}

// Changes ASCII letters only; the bytes of longer UTF-8 characters stay as they are, and so does
// the length.
std::string upperWord(std::string_view word)
{
    std::string out(word);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// What one card's properties give, gathered until its END:VCARD decides the names and
// the entries' labels.
class CardBuilder {
public:
    // coding and scratch are held as pointers so that a builder can be assigned: readLines puts a
    // new one in place of a refused card's. Both must outlive the builder.
    CardBuilder(long line, FileCoding& coding, Scratch& scratch) : coding_(&coding), scratch_(&scratch)
    {
        contact_.line = line;
    }

    void add(const VCardProperty& p);
    // Something the user should hear about this card, such as a line passed over.
    void note(std::string text) { contact_.warnings.push_back(std::move(text)); }
    void passOver(std::string text)
    {
        ++contact_.linesPassedOver;
        note(std::move(text));
    }
    Contact finish();

private:
    // Valid until the next value is decoded.
    std::string_view text(const VCardProperty& p)
    {
        return decodeValue(p, *coding_, contact_.warnings, scratch_->value);
    }
    void addName(const VCardProperty& p);
    void addAddress(const VCardProperty& p);
    void addOrganisation(const VCardProperty& p);
    void addEntry(const VCardProperty& p, bool email, std::string_view protocol = {});
    void nameFromFormatted();
    void keepFormatted();
    // An empty value leaves no line, so callers need not test for one.
    void extra(NotesLabel label, std::string_view value)
    {
        if (!value.empty())
            contact_.extras.push_back(notesLine(label, value));
    }
    std::string oneLineText(const VCardProperty& p);

    Contact contact_;
    FileCoding* coding_;
    Scratch* scratch_;
    bool haveName_ = false, haveFormatted_ = false, haveOrg_ = false, haveTitle_ = false, haveAddress_ = false;
    // Set by X-ABSHOWAS or KIND and not cleared again; finish() then makes no person's name out of
    // FN.
    bool companyCard_ = false;
    // orgFirst_ is the first component of ORG alone, as an FN may repeat either that or the whole
    // company text.
    std::string formatted_, orgFirst_;
    std::string prefix_, suffix_;
    std::vector<PendingEntry> entries_;
    std::vector<PendingAddress> addresses_;
    std::size_t entriesPassedOver_ = 0;
    GroupLabels labels_;
};

// The first N, FN, ORG, TITLE and ADR fill the contact's own fields. Later ones of ORG, TITLE and
// ADR become extras, a later N or FN is dropped, and NOTEs are joined by line breaks. A property
// that has no branch here is left out without a warning.
void CardBuilder::add(const VCardProperty& p)
{
    if (p.is("TEL")) {
        addEntry(p, false);
    } else if (p.name.size() > 2 && (p.name[0] == 'I' || p.name[0] == 'i' || p.name[0] == 'X' || p.name[0] == 'x')
               && std::any_of(std::begin(messagingProperties), std::end(messagingProperties),
                              [&](const auto& m) { return p.is(m.first); })) {
        for (const auto& [name, protocol] : messagingProperties)
            if (p.is(name))
                addEntry(p, false, protocol.empty() ? std::string_view("IMPP") : protocol);
    } else if (p.is("NICKNAME")) {
        extra(NotesLabel::nickname, oneLineText(p));
    } else if (p.is("URL")) {
        extra(NotesLabel::url, oneLineText(p));
    } else if (p.is("BDAY")) {
        extra(NotesLabel::birthday, oneLineText(p));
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
        if (!haveOrg_) {
            addOrganisation(p);
        } else {
            std::string org;
            splitComponents(text(p), scratch_->parts);
            for (const auto part : scratch_->parts)
                joinNonEmpty(org, unescapeText(part), ", ");
            extra(NotesLabel::company, org);
        }
    } else if (p.is("TITLE")) {
        if (!haveTitle_) {
            haveTitle_ = true;
            contact_.texts[title] = unescapeText(text(p));
        } else {
            extra(NotesLabel::title, oneLineText(p));
        }
    } else if (p.is("NOTE")) {
        joinNonEmpty(contact_.texts[notes], unescapeText(text(p)), "\n");
    } else if (p.is("ADR")) {
        addAddress(p);
    } else if (p.is("X-ABLABEL")) {
        // A label without a group has nothing to belong to. The property it names may stand before
        // or after it, so it is just stored here, under the group in lower case as the entries and
        // addresses hold it.
        if (!p.group.empty())
            labels_.add(store_text::lowerAscii(p.group), unescapeText(text(p)));
    } else if (p.is("X-ABSHOWAS")) {
        companyCard_ = companyCard_ || equalsUpper(trimmed(p.value), "COMPANY");
    } else if (p.is("KIND")) {
        companyCard_ = companyCard_ || equalsUpper(trimmed(p.value), "ORG");
    }
}

// A value for a line of Notes: its line breaks become blanks.
std::string CardBuilder::oneLineText(const VCardProperty& p)
{
    std::string value = unescapeText(text(p));
    // Notes is read back line by line, so a break left in would cut the value short and turn the
    // rest into plain note text.
    for (char& c : value)
        if (c == '\n' || c == '\r')
            c = ' ';
    return std::string(trimmed(value));
}

// The components are surname, first name, further names, prefix and suffix, and missing ones read
// as empty. "Doe;John;Quincy;Dr.;Jr." gives the surname Doe and the first name "John Quincy"; Dr.
// and Jr. become extras and also stay in prefix_ and suffix_, where keepFormatted needs them.
void CardBuilder::addName(const VCardProperty& p)
{
    haveName_ = true;
    std::vector<std::string_view>& parts = scratch_->parts;
    splitComponents(text(p), parts);
    const auto part = [&](std::size_t i) { return i < parts.size() ? unescapeText(parts[i], true) : std::string(); };
    contact_.texts[surname] = part(0);
    std::string first = part(1);
    joinNonEmpty(first, part(2), " ");
    contact_.texts[firstName] = std::move(first);
    prefix_ = std::string(trimmed(part(3)));
    suffix_ = std::string(trimmed(part(4)));
    extra(NotesLabel::namePrefix, prefix_);
    extra(NotesLabel::nameSuffix, suffix_);
}

// "Acme;Sales" gives the company "Acme, Sales" and orgFirst_ "Acme". parts.front() relies on
// splitComponents giving at least one part, even for an empty value.
void CardBuilder::addOrganisation(const VCardProperty& p)
{
    haveOrg_ = true;
    std::vector<std::string_view>& parts = scratch_->parts;
    splitComponents(text(p), parts);
    orgFirst_ = unescapeText(parts.front());
    for (const auto part : parts)
        joinNonEmpty(contact_.texts[company], unescapeText(part), ", ");
}

// The components are post box, extended address, street, city, region, postal code and country.
// The first three become one text with the street in front: "Box 7;Flat 2;1 High St" gives "1 High
// St, Flat 2, Box 7".
void CardBuilder::addAddress(const VCardProperty& p)
{
    std::vector<std::string_view>& parts = scratch_->parts;
    splitComponents(text(p), parts);
    const auto part = [&](std::size_t i) { return i < parts.size() ? unescapeText(parts[i]) : std::string(); };
    std::string street = part(2);
    joinNonEmpty(street, part(1), ", ");
    joinNonEmpty(street, part(0), ", ");
    if (!haveAddress_) {
        haveAddress_ = true;
        contact_.texts[address] = std::move(street);
        // Relies on address, city, province, postalCode and country following one another in
        // ContactTexts: i = 1 puts component 3, the city, at address + 1.
        for (std::size_t i = 1; i < 5; ++i)
            contact_.texts[address + i] = part(2 + i);
        return;
    }
    std::vector<std::string> fields = {std::move(street), part(3), part(4), part(5), part(6)};
    for (auto& f : fields)
        for (char& c : f)
            if (c == '\n' || c == '\r')
                c = ' ';
    // Tested before a place among the extras is taken, so that an address without any text leaves
    // no empty line.
    if (addressValue(fields).empty())
        return;
    PendingAddress a;
    // The index of the empty line put in below, which holds this address's place so that the
    // extras keep the card's order.
    a.extra = contact_.extras.size();
    a.group = store_text::lowerAscii(p.group);
    a.parts = std::move(fields);
    std::vector<std::string> types;
    // 2.1 writes type words as parameters without a name (ADR;HOME), later versions as a list
    // (TYPE=home,work). Without a comma, find gives npos and substr takes all that is left.
    for (const auto& param : p.parameters)
        if (param.name.empty() || equalsUpper(param.name, "TYPE"))
            for (std::string_view rest = param.value; !rest.empty();) {
                const std::size_t comma = rest.find(',');
                types.push_back(store_text::lowerAscii(rest.substr(0, comma)));
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
    a.qualifier = descriptionFromTypes(types);
    contact_.extras.emplace_back();   // written when the card ends
    addresses_.push_back(std::move(a));
}

// Makes one entry of a telephone, e-mail or messaging property. protocol is empty for TEL and
// EMAIL, "IMPP" when the address itself has to tell, and otherwise the protocol's name as it is to
// be shown.
void CardBuilder::addEntry(const VCardProperty& p, bool email, std::string_view protocol)
{
    // Entries past the limit are counted rather than noted one by one; finish() tells of them in a
    // single warning.
    if (entries_.size() == limits::cardEntries) {
        ++entriesPassedOver_;
        return;
    }
    // Made in place, and taken back when it turns out to be no entry.
    PendingEntry& e = entries_.emplace_back();
    // e stays valid to the end of this method, because nothing else is added to entries_
    // meanwhile.
    e.group = store_text::lowerAscii(p.group);
    std::vector<std::string>& types = scratch_->types;
    types.clear();
    int preference = 0;
    bool plainText = false;   // VALUE=text: a "tel:" in front is part of the number
    std::string_view serviceType;   // of an IMPP, as Apple names it
    // 1 is the strongest preference and the strongest given wins: PREF=50 beside TYPE=pref gives
    // min(50, 1) = 1. A preference of 0 means none so far; it is replaced and not compared, or it
    // would win against them all.
    const auto prefer = [&](int n) { preference = preference == 0 ? n : std::min(preference, n); };
    for (const auto& param : p.parameters) {
        if (param.name.empty()) {
            // Bare words as 2.1 writes them. Names of encodings say how the value is written and
            // must not count as type words.
            if (equalsUpper(param.value, "PREF"))
                prefer(1);
            else if (!equalsUpper(param.value, "QUOTED-PRINTABLE") && !equalsUpper(param.value, "BASE64")
                     && !equalsUpper(param.value, "8BIT") && !equalsUpper(param.value, "7BIT")) {
                types.push_back(store_text::lowerAscii(param.value));
                if (isCustomTypeWord(types.back()))
                    addCustomWord(e.custom, param.value);
            }
        } else if (equalsUpper(param.name, "TYPE")) {
            // A quoted list (TYPE="work,voice") arrives as one value.
            std::string_view rest = param.value;
            // "work,,pref" gives the types work and pref; the empty word between the commas is
            // skipped. The end is tested after the word is used, so a list without a comma is
            // still read once.
            while (true) {
                const std::size_t comma = rest.find(',');
                const std::string_view word = rest.substr(0, comma);
                if (!word.empty()) {
                    types.push_back(store_text::lowerAscii(word));
                    if (isCustomTypeWord(types.back()))
                        addCustomWord(e.custom, word);
                }
                if (equalsUpper(word, "PREF"))
                    prefer(1);
                if (comma == std::string_view::npos)
                    break;
                rest.remove_prefix(comma + 1);
            }
        } else if (equalsUpper(param.name, "X-SERVICE-TYPE")) {
            serviceType = trimmed(param.value);
        } else if (equalsUpper(param.name, "VALUE")) {
            plainText = equalsUpper(trimmed(param.value), "TEXT");
        } else if (equalsUpper(param.name, "PREF")) {
            // from_chars leaves n as it is when v is no number or too large for an int, so
            // PREF=high counts as 1. Others are brought into range: 0 becomes 1 and 250 becomes
            // 100.
            int n = 1;
            const std::string_view v = trimmed(param.value);
            std::from_chars(v.data(), v.data() + v.size(), n);
            prefer(std::clamp(n, 1, 100));
        }
    }
    e.entry.kind = email ? 'e' : kindFromTypes(types);
    e.typeDescription = descriptionFromTypes(types);
    e.entry.preference = preference;
    std::string number = unescapeText(text(p));
    if (!email && !plainText && number.size() >= 4 && equalsUpper(std::string_view(number).substr(0, 4), "TEL:"))
        number.erase(0, 4);
    // A SIP or messaging address reaches a person but is no telephone line.
    const bool sip = !email && number.size() >= 4 && equalsUpper(std::string_view(number).substr(0, 4), "SIP:")
                     && std::none_of(types.begin(), types.end(), [](const std::string& t) {
                            return t == "voice" || t == "cell" || t == "fax" || t == "car" || t == "iphone" || t == "pcs";
                        });
    // A "sip:" number whose type words name a telephone keeps the kind those words gave: with
    // TYPE=voice it stays a line, with TYPE=work alone it becomes 'o'.
    if (!protocol.empty() || sip)
        e.entry.kind = 'o';
    if (!protocol.empty()) {
        number = std::string(trimmed(number));
        // An address too wide for the number field goes whole into an extra, and the entry begun
        // for it is taken back; e must not be touched after the pop_back.
        if (characterCount(number) > static_cast<std::size_t>(TTelNo::numberWidth)) {
            extra(NotesLabel::impp, number);
            entries_.pop_back();
            return;
        }
        // X-SERVICE-TYPE comes first, then for IMPP the scheme in capitals: "xmpp:ann" gives XMPP.
        // An address without ':' gives itself in capitals, which the test below catches; that and
        // a name wider than a description fall back on protocol.
        e.protocol = !serviceType.empty()        ? std::string(serviceType)
                     : upperWord(protocol) == "IMPP" ? upperWord(number.substr(0, number.find(':')))
                                                     : std::string(protocol);
        if (e.protocol.size() > static_cast<std::size_t>(TTelNo::descriptionWidth) || e.protocol == upperWord(number))
            e.protocol = std::string(protocol);
    }
    e.entry.number = std::move(number);
}

// Used when N gave neither name. The last word is taken for the surname: "Mary Ann Lee" gives the
// first name "Mary Ann" and the surname Lee, while a single word becomes the first name. wholeName
// keeps FN undivided beside the split.
void CardBuilder::nameFromFormatted()
{
    const std::string_view fn = trimmed(formatted_);
    if (fn.empty() || companyCard_ || (haveOrg_ && (fn == contact_.texts[company] || fn == orgFirst_)))
        return;
    const std::size_t blank = fn.find_last_of(" \t");
    contact_.wholeName = std::string(fn);
    if (blank == std::string_view::npos) {
        contact_.texts[firstName] = std::string(fn);
        contact_.texts[surname].clear();
        return;
    }
    contact_.texts[firstName] = std::string(trimmed(fn.substr(0, blank)));
    contact_.texts[surname] = std::string(fn.substr(blank + 1));
}

// FN beside an N that does not give it (a nickname, another order, a longer form) is
// kept, so that nothing of it is lost.
void CardBuilder::keepFormatted()
{
    const std::string_view fn = trimmed(formatted_);
    if (fn.empty())
        return;
    const std::string& first = contact_.texts[firstName];
    const std::string& last = contact_.texts[surname];
    // Each form is made only when the ones before it were not the name.
    std::string& form = scratch_->form;
    // For John and Doe the forms are "John Doe", "Doe John", "DoeJohn", "Doe, John" and, with a
    // prefix and suffix, "Dr. John Doe Jr."; joinSuffix adds "Dr. John Doe, Jr.". "Johnny" is none
    // of them and so is kept.
    const auto join = [&](std::initializer_list<std::string_view> parts, std::string_view separator) {
        form.clear();
        for (const auto part : parts)
            joinNonEmpty(form, part, separator);
        return !form.empty() && form == fn;
    };
    // The result of join is not wanted here, just the form it leaves behind, to which the suffix
    // is added after a comma.
    const auto joinSuffix = [&] {
        join({prefix_, first, last}, " ");
        joinNonEmpty(form, suffix_, ", ");
        return !form.empty() && form == fn;
    };
    const auto same = [&](const std::string& text) { return !text.empty() && text == fn; };
    const bool known = join({first, last}, " ") || join({last, first}, " ") || join({last, first}, "")
                       || join({last, first}, ", ") || join({prefix_, first, last, suffix_}, " ") || joinSuffix()
                       || same(contact_.texts[company]) || same(orgFirst_);
    if (!known && !companyCard_)
        contact_.extras.insert(contact_.extras.begin(), notesLine(NotesLabel::name, fn));
}

// Settles what had to wait for the whole card. The contact is moved out, so this is called once
// and the builder is used up afterwards.
Contact CardBuilder::finish()
{
    if (entriesPassedOver_ > 0)
        contact_.warnings.push_back("more than " + std::to_string(limits::cardEntries)
                                    + " telephone numbers and e-mail addresses: "
                                    + std::to_string(entriesPassedOver_) + " passed over");
    // No group, no label and an empty label all give an empty view, on which the callers fall back
    // to type words. The view points into labels_, which does not change any more.
    const auto labelOf = [&](const std::string& group) {
        const std::string* label = group.empty() ? nullptr : labels_.find(group);
        return label == nullptr ? std::string_view() : withoutAppleWrapping(*label);
    };
    // Must come before keepFormatted, which may put a line in front of the extras; each a.extra
    // would then point one line too early.
    for (PendingAddress& a : addresses_) {
        const std::string_view shown = labelOf(a.group);
        contact_.extras[a.extra] = notesLine(NotesLabel::address, addressValue(a.parts), shown.empty() ? a.qualifier : shown);
    }
    if (contact_.texts[firstName].empty() && contact_.texts[surname].empty())
        nameFromFormatted();
    else
        keepFormatted();
    contact_.entries.reserve(entries_.size());
    for (auto& e : entries_) {
        const std::string_view shown = labelOf(e.group);
        // The group's label wins, then the description from the type words, then the x- words and
        // last the protocol. labelled marks descriptions in the card's own words, as against those
        // worked out from types or protocol.
        if (!shown.empty()) {
            e.entry.description = std::string(shown);
            e.entry.labelled = true;
        } else {
            e.entry.description = std::move(e.typeDescription);
            if (e.entry.description.empty() && !e.custom.empty()) {
                e.entry.description = e.custom;
                e.entry.labelled = true;
            } else if (e.entry.description.empty()) {
                e.entry.description = e.protocol;
            }
        }
        contact_.entries.push_back(std::move(e.entry));
    }
    return std::move(contact_);
}

void readCards(std::string_view fileBytes, ReadSink& sink, const ReadOptions& options, std::size_t depth);
void readLines(VCardLines& lines, FileCoding& coding, ReadSink& sink, std::size_t depth, TextPart* part = nullptr);

// Hands on the cards of an AGENT value as cards of the file, at the AGENT's line; what
// is said about the value as a whole is said of the card that holds it.
class AgentSink : public ReadSink {
public:
    // holder refers to a card on the outer readLines' stack. That stack does not grow while the
    // AGENT is read, since the inner reading has one of its own.
    AgentSink(ReadSink& outer, CardBuilder& holder, long line) : outer_(outer), holder_(holder), line_(line) {}
    void warning(std::string text) override { holder_.note("the card in the AGENT of line " + std::to_string(line_) + ": " + text); }
    // The inner line number counts within the AGENT's value and would mislead in the file, so the
    // AGENT's own line takes its place.
    void problem(ReadProblem problem) override
    {
        problem.message = "the card in the AGENT of line " + std::to_string(line_) + ": " + problem.message;
        problem.line = line_;
        outer_.problem(std::move(problem));
    }
    void contact(Contact contact) override
    {
        contact.line = line_;
        outer_.contact(std::move(contact));
    }

private:
    ReadSink& outer_;
    CardBuilder& holder_;
    long line_;
};

// More than the mark itself is asked for: an AGENT with nothing after BEGIN:VCARD has its card on
// the lines that follow, and readLines takes it as a nested BEGIN.
bool beginsCard(std::string_view value)
{
    constexpr std::string_view mark = "BEGIN:VCARD";
    return value.size() > mark.size() && equalsUpper(value.substr(0, mark.size()), mark);
}

}  // namespace

void readVCards(std::string_view fileBytes, ReadSink& sink, const ReadOptions& options)
{
    readCards(fileBytes, sink, options, 0);
}

namespace {

// Reads a text held in memory, a file's or an AGENT's. After a conversion fileBytes is a view into
// converted, which therefore has to live until readLines is done.
void readCards(std::string_view fileBytes, ReadSink& sink, const ReadOptions& options, std::size_t depth)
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
        // The UTF-8 byte order mark is three bytes long; left in, it would stand in front of the
        // first BEGIN and hide that card.
        fileBytes.remove_prefix(3);
    }
    FileCoding coding(fileBytes, fileIsUnicode, options.encoding, [&](std::string text) { sink.warning(std::move(text)); });

    VCardLines lines(fileBytes);
    readLines(lines, coding, sink, depth);
}

// The cards of lines, each handed to sink as it ends; depth: how deep the AGENT values
// are nested that lines come from. A part may end the reading between two cards.
void readLines(VCardLines& lines, FileCoding& coding, ReadSink& sink, std::size_t depth, TextPart* part)
{
    VCardProperty p;
    std::string_view line;
    long number = 0;
    bool anyCard = false;

    // The cards begun and not yet ended, the innermost last: a card may hold another
    // (an AGENT's, or one a program wrote inside it), and each is a card of its own.
    struct OpenCard {
        OpenCard(long at, FileCoding& coding, Scratch& scratch) : builder(at, coding, scratch), line(at) {}
        CardBuilder builder;
        long line;
        std::string fault;      // why the card cannot be read; empty while it can
        std::size_t bytes = 0;  // of its lines, inner cards' included
    };
    std::vector<OpenCard> open;
    Scratch scratch;
    constexpr std::size_t deepest = 8;   // inner cards of AGENT values included

    // The note goes to the enclosing card before emplace_back, which may move the open cards and
    // leave references to them dangling. Callers go straight on to the next line for the same
    // reason.
    const auto begin = [&](long at) {
        anyCard = true;
        if (!open.empty())
            open.back().builder.note("line " + std::to_string(at)
                                     + " begins a card inside this one: it is read as a card of its own");
        open.emplace_back(at, coding, scratch);
    };
    // Hands on the innermost card, or reports at its BEGIN line why it was refused. The card
    // around it is then the current one again.
    const auto end = [&] {
        OpenCard& c = open.back();
        if (c.fault.empty())
            sink.contact(c.builder.finish());
        else
            sink.problem({c.line, std::move(c.fault)});
        open.pop_back();
    };

    while (lines.next(line, number)) {
        // A part ends between cards only, so a card that runs across the boundary is read whole by
        // the part it began in.
        if (part != nullptr && open.empty() && lines.lineOffset() >= part->until
            && part->endsAt(lines.lineOffset(), number))
            return;
        const PropertySyntax syntax = parseProperty(line, p);
        const bool ok = syntax == PropertySyntax::ok;
        // Outside a card, lines other than BEGIN:VCARD are skipped in silence, as there is no card
        // to tell of them.
        if (open.empty()) {
            if (ok && isCardMark(p, "BEGIN"))
                begin(number);
            continue;
        }
        // What a card that cannot be read held so far is let go at once.
        const auto refuse = [&](OpenCard& c, std::string why) {
            // The first reason is the one told. The card stays on the stack with an empty builder,
            // so that its END is still matched to it while its other properties are skipped.
            if (!c.fault.empty())
                return;
            c.fault = std::move(why);
            c.builder = CardBuilder(c.line, coding, scratch);
        };
        // An inner card's lines count for the cards around it too, so an outer card can pass the
        // limit while the inner one stays within it and is kept.
        for (OpenCard& c : open) {
            c.bytes += line.size();
            if (c.bytes > limits::cardBytes)
                refuse(c, "the card is larger than " + limits::mebibytes(limits::cardBytes));
        }
        OpenCard& card = open.back();
        if (lines.tooLong())
            refuse(card, "line " + std::to_string(number) + " is longer than " + limits::mebibytes(limits::lineBytes));
        // A line with '#' as its first character after blanks is a comment, even where a ':'
        // further on would let it parse as a property.
        std::size_t firstShown = 0;
        while (firstShown < line.size() && (line[firstShown] == ' ' || line[firstShown] == '\t'))
            ++firstShown;
        const bool comment = firstShown < line.size() && line[firstShown] == '#';
        if (comment || !ok) {
            if (card.fault.empty())
                card.builder.passOver("line " + std::to_string(number) + " passed over: "
                                  + (comment ? std::string("it is a comment")
                                     : syntax == PropertySyntax::noColon ? "it is not a vCard property (it has no ':')"
                                                                         : "it holds a vCard property without a name"));
            continue;
        }
        const bool agentCard = p.is("AGENT") && equalsUpper(trimmed(p.value), "BEGIN:VCARD");
        // 3.0 writes an AGENT's card inside its value, escaped as text.
        if (p.is("AGENT") && beginsCard(trimmed(p.value))) {
            if (!card.fault.empty())
                continue;
            // depth counts the cards around this text and open.size() those open in it. At depth 2
            // with 5 cards open the value is read, as 7 < 8, and its own cards start at depth 7.
            if (depth + open.size() >= deepest) {
                card.builder.passOver("line " + std::to_string(number) + " passed over: its AGENT holds a card nested more than "
                                      + std::to_string(deepest) + " deep");
                continue;
            }
            std::vector<std::string> warnings;
            // Unescaping turns escaped line breaks into real ones, so the inner card can be read
            // line by line. An AGENT within it loses one level of escaping on each round.
            const std::string inner = unescapeText(decodeValue(p, coding, warnings));
            for (std::string& w : warnings)
                card.builder.note(std::move(w));
            card.builder.note("line " + std::to_string(number)
                              + " holds a card in its AGENT value: it is read as a card of its own");
            AgentSink agent(sink, card.builder, number);
            // The value is UTF-8 by now, whatever the file's encoding.
            readCards(inner, agent, ReadOptions{}, depth + open.size());
            continue;
        }
        if (isCardMark(p, "BEGIN") || agentCard) {
            // The sum cannot pass deepest, since a nested card is begun only below it, so == is
            // enough.
            if (depth + open.size() == deepest) {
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
    // Cards still open are closed from the innermost outwards, as if their END lines stood here.
    while (!open.empty()) {
        if (open.back().fault.empty())
            open.back().builder.note("no END:VCARD before the end of the file: the card is kept as read");
        end();
    }
    // A later part without a card says nothing, as it sees just its own stretch of the file.
    if (!anyCard && (part == nullptr || part->beginsFile))
        sink.problem({1, "the file holds no vCard (no BEGIN:VCARD line)"});
}

}  // namespace

void readVCards(TextSource& source, const StreamFacts& facts, ReadSink& sink, const ReadOptions& options)
{
    FileCoding coding(facts.encoding, options.encoding, [&](std::string text) { sink.warning(std::move(text)); });
    VCardLines lines(source, facts.hasLf);
    readLines(lines, coding, sink, 0);
}

void readVCards(TextSource& source, const StreamFacts& facts, ReadSink& sink, const ReadOptions& options, TextPart& part)
{
    // How the file's encoding was chosen is told once, by the part that begins it.
    FileCoding coding(facts.encoding, options.encoding, [&](std::string text) {
        if (part.beginsFile)
            sink.warning(std::move(text));
    });
    VCardLines lines(source, facts.hasLf, part.firstLine);
    readLines(lines, coding, sink, 0, &part);
}

// Holds all contacts in memory at once; the overloads with a sink of the caller's own avoid that.
ReadResult readVCards(std::string_view fileBytes, const ReadOptions& options)
{
    ReadResult result;
    ResultSink sink(result);
    readVCards(fileBytes, sink, options);
    return result;
}

}  // namespace exchange

#include "exchange/vcardwriter.h"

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
    w.property("N", {t[surname], t[firstName], "", "", ""}, true);

    std::string fullName = t[firstName];
    if (!fullName.empty() && !t[surname].empty())
        fullName += ' ';
    fullName += t[surname];
    w.property("FN", {fullName.empty() ? std::string_view(t[company]) : std::string_view(fullName)});

    if (!t[company].empty())
        w.property("ORG", {t[company]});
    if (!t[title].empty())
        w.property("TITLE", {t[title]});
    if (!t[address].empty() || !t[city].empty() || !t[province].empty() || !t[postalCode].empty() || !t[country].empty())
        w.property("ADR", {"", "", t[address], t[city], t[province], t[postalCode], t[country]});
    if (!t[notes].empty())
        w.property("NOTE", {t[notes]});

    int groups = 0;
    for (const auto& e : contact.entries)
        w.entry(e, groups);
    w.line("END:VCARD");
}

}  // namespace exchange

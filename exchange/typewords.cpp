/*
 * Turns TYPE words into an entry's kind and description and back, by lookups in small fixed
 * tables. descriptionWords serves both directions, searched by type on reading and by display form
 * on writing, and typesForDescription proves its answer by running it through
 * descriptionFromTypes. typesSuggestedBy uses a looser table of its own and promises no way back.
 * Type words must come in lower case, since they are compared byte for byte.
 */
#include "exchange/typewords.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "store/engine/asciicase.h"

namespace exchange {

namespace {

// In suggestingWords, display holds the suggested type word instead of a display form.
struct DescriptionWord {
    std::string_view type;
    std::string_view display;
};

// Words that tell where a number rings or what it reaches, as the vCard versions and
// the common address books write them.
constexpr std::array<DescriptionWord, 16> descriptionWords = {{
    {"home", "Home"}, {"work", "Work"}, {"cell", "Cell"}, {"car", "Car"},
    {"pager", "Pager"}, {"video", "Video"}, {"bbs", "BBS"}, {"modem", "Modem"},
    {"isdn", "ISDN"}, {"msg", "Message"}, {"main", "Main"}, {"iphone", "iPhone"},
    {"text", "Text"}, {"textphone", "Textphone"}, {"pcs", "PCS"}, {"other", "Other"},
}};

// Words of descriptions people write, in lower case, and the type each suggests.
constexpr std::array<DescriptionWord, 20> suggestingWords = {{
    {"mobile", "cell"}, {"cell", "cell"}, {"cellular", "cell"}, {"handy", "cell"}, {"portable", "cell"},
    {"office", "work"}, {"work", "work"}, {"business", "work"}, {"büro", "work"}, {"buero", "work"},
    {"bureau", "work"}, {"direct", "work"}, {"home", "home"}, {"private", "home"}, {"privat", "home"},
    {"house", "home"}, {"car", "car"}, {"pager", "pager"}, {"main", "main"}, {"switchboard", "main"},
}};

// "other" is not listed, as kindFromTypes asks for it by itself.
constexpr std::array<std::string_view, 6> otherLines = {"pager", "modem", "bbs", "isdn", "video", "textphone"};
constexpr std::array<std::string_view, 5> voiceLines = {"voice", "cell", "car", "iphone", "pcs"};

bool has(const std::vector<std::string>& types, std::string_view word)
{
    return std::find(types.begin(), types.end(), word) != types.end();
}

// Words are told apart by their size and first letter before they are compared: every
// type word of every entry read is looked up here.
bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && !a.empty() && a[0] == b[0] && a == b;
}

// The pointer leads into the constant table, so it stays valid, and descriptionFromTypes takes the
// word's place from it.
const DescriptionWord* wordForType(std::string_view type)
{
    for (const auto& w : descriptionWords)
        if (sameWord(w.type, type))
            return &w;
    return nullptr;
}

// Case counts: "Work" is found, "work" is not, since it would read back as "Work".
const DescriptionWord* wordForDisplay(std::string_view display)
{
    for (const auto& w : descriptionWords)
        if (w.display == display)
            return &w;
    return nullptr;
}

// Words of kind, preference and transport, and of addresses, that describe nothing.
constexpr std::array<std::string_view, 21> plainWords = {
    "voice", "fax", "pref", "internet", "x400", "uri", "aol", "applelink", "attmail", "cis", "eworld",
    "ibmmail", "mcimail", "powershare", "prodigy", "tlx", "dom", "intl", "postal", "parcel", "x-other",
};

}  // namespace

bool isCustomTypeWord(std::string_view lowerWord)
{
    // "home" is a description word and "fax" a plain one, so both give false; "school" is in
    // neither table and gives true.
    if (lowerWord.empty() || wordForType(lowerWord) != nullptr)
        return false;
    return std::none_of(plainWords.begin(), plainWords.end(), [&](std::string_view w) { return sameWord(w, lowerWord); });
}

// The order of the questions decides mixed lists: fax with voice is 'f', voice with x-other 'o',
// voice with other 'v', cell with pager 'v'. An empty list, or one of unknown words, is 'v'.
char kindFromTypes(const std::vector<std::string>& types)
{
    if (has(types, "fax"))
        return 'f';
    if (has(types, otherKindType))
        return 'o';   // Ringlore's own mark wins over the words of a description
    const bool voice = std::any_of(voiceLines.begin(), voiceLines.end(), [&](auto w) { return has(types, w); });
    if (voice)
        return 'v';
    if (has(types, "other"))
        return 'o';
    return std::any_of(otherLines.begin(), otherLines.end(), [&](auto w) { return has(types, w); }) ? 'o' : 'v';
}

std::string descriptionFromTypes(const std::vector<std::string>& types)
{
    std::string description;
    std::uint32_t seen = 0;   // by place among the description words
    for (const auto& type : types) {
        const DescriptionWord* w = wordForType(type);
        // One bit for each place in the table: "cell", at place 2, has bit 4. The 16 words fit the
        // 32 bits of seen; a table of more than 32 would need a wider type. For a null w no place
        // may be worked out, so 0 stands in.
        const auto bit = w == nullptr ? 0 : std::uint32_t{1} << (w - descriptionWords.data());
        if (!w || (seen & bit) != 0)
            continue;
        seen |= bit;
        if (!description.empty())
            description += ' ';
        description += w->display;
    }
    return description;
}

std::optional<std::vector<std::string>> typesForDescription(std::string_view description)
{
    std::vector<std::string> types;
    // An empty list, not nullopt: no words do give an empty description back.
    if (description.empty())
        return types;
    std::size_t start = 0;
    // start may equal the size after a trailing blank; the word is then empty, matches no display
    // form, and the description is refused.
    while (start <= description.size()) {
        const std::size_t blank = description.find(' ', start);
        const std::string_view word = description.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        const DescriptionWord* w = wordForDisplay(word);
        if (!w)
            return std::nullopt;
        types.emplace_back(w->type);
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    // Catches repeats: "Home Home" finds a type for each word, but reads back as "Home".
    if (descriptionFromTypes(types) != description)
        return std::nullopt;
    return types;
}

// Any byte that is no letter ends a word, so "Office/Mobile 2" gives work, then cell. The types
// come in the order of the description.
std::vector<std::string> typesSuggestedBy(std::string_view description)
{
    std::vector<std::string> types;
    std::string word;
    const auto take = [&] {
        // The type is looked for before it is added, so "Mobile Handy" gives cell once. An empty
        // word, as between two separators, matches nothing.
        for (const auto& w : suggestingWords)
            if (w.type == word && std::find(types.begin(), types.end(), w.display) == types.end())
                types.emplace_back(w.display);
        word.clear();
    };
    for (const char c : description) {
        // Bytes from 0x80 on count as letters, so that the two bytes of "ü" do not split "Büro".
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (static_cast<unsigned char>(c) >= 0x80);
        if (letter)
            word += store_text::lowerAscii(c);
        else
            take();
    }
    // The last word has no separator behind it to end it.
    take();
    return types;
}

// For 'f', 'v' and 'o', kindFromTypes gives the same kind back. The empty list of 'e' would read
// as 'v' there, so an e-mail's kind has to come from its property.
std::vector<std::string> kindTypes(char kind)
{
    switch (kind) {
    case 'f': return {"fax"};
    case 'e': return {};
    case 'v': return {"voice"};
    default: return {std::string(otherKindType)};
    }
}

}  // namespace exchange

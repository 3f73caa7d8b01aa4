/*
 * Turns a labelled value into one line of text, such as "Company: Acme", and reads such a line
 * back. notesLine() and parseNotesLine() share one table of words, so a changed word also changes
 * which existing lines are recognised. addressValue() and addressParts() do the same for the parts
 * of an address within a value.
 */
#include "exchange/noteslines.h"

#include <array>
#include <utility>

namespace exchange {

namespace {

// The label entry has no trailing space: notesLine() adds it, and parseNotesLine() handles that
// form apart from the table.
constexpr std::array<std::pair<NotesLabel, std::string_view>, 15> words = {{
    {NotesLabel::name, "Name"},
    {NotesLabel::namePrefix, "Name prefix"},
    {NotesLabel::nameSuffix, "Name suffix"},
    {NotesLabel::nickname, "Nickname"},
    {NotesLabel::url, "URL"},
    {NotesLabel::birthday, "Birthday"},
    {NotesLabel::company, "Company"},
    {NotesLabel::title, "Title"},
    {NotesLabel::address, "Address"},
    {NotesLabel::impp, "IMPP"},
    {NotesLabel::tel, "Tel"},
    {NotesLabel::fax, "Fax"},
    {NotesLabel::other, "Other"},
    {NotesLabel::email, "E-mail"},
    {NotesLabel::label, "Label of"},
}};

std::string_view wordOf(NotesLabel label)
{
    for (const auto& [l, w] : words)
        if (l == label)
            return w;
    return {};
}

constexpr std::string_view addressSeparator = "; ";

}  // namespace

std::string notesLine(NotesLabel label, std::string_view value, std::string_view qualifier)
{
    std::string line(wordOf(label));
    // For a label the qualifier is part of the wording, "Label of 2: value"; elsewhere it is
    // optional and goes in brackets, "Tel (home): 123".
    if (label == NotesLabel::label) {
        line += ' ';
        line += qualifier;
    } else if (!qualifier.empty()) {
        line += " (";
        line += qualifier;
        line += ')';
    }
    line += ": ";
    line += value;
    return line;
}

std::optional<NotesLine> parseNotesLine(std::string_view line)
{
    // Told from the words before the colon before anything is copied: most lines of
    // Notes are plain text.
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view head = line.substr(0, colon);
    const std::string_view value = line.substr(colon + 2);
    // A label with nothing after it counts as plain text, so a line written with an empty value is
    // not read back.
    if (value.empty())
        return std::nullopt;
    if (head.starts_with("Label of ")) {
        // 9 is the length of "Label of ". What follows is kept as text and need not be digits.
        const std::string_view number = head.substr(9);
        if (number.empty())
            return std::nullopt;
        return NotesLine{NotesLabel::label, std::string(number), std::string(value)};
    }
    std::string_view qualifier;
    if (head.ends_with(")")) {
        const std::size_t open = head.find(" (");
        if (open == std::string_view::npos || open + 3 > head.size())
            return std::nullopt;
        // For "Tel (home)" open is 3 and the size 10, so 4 bytes from index 5 are taken: "home".
        // Empty brackets read as no qualifier.
        qualifier = head.substr(open + 2, head.size() - open - 3);
        head = head.substr(0, open);
    }
    for (const auto& [l, w] : words) {
        // The word must match exactly, case included. The label entry is skipped, so "Label of: x"
        // without a number is no label line.
        if (w != head || l == NotesLabel::label)
            continue;
        // Only entries and addresses say what kind they are.
        const bool qualified = l == NotesLabel::address || l == NotesLabel::tel || l == NotesLabel::fax
                               || l == NotesLabel::other || l == NotesLabel::email || l == NotesLabel::impp;
        if (!qualifier.empty() && !qualified)
            return std::nullopt;
        return NotesLine{l, std::string(qualifier), std::string(value)};
    }
    return std::nullopt;
}

std::string addressValue(const std::vector<std::string>& parts)
{
    // Only empty parts at the end are left out; earlier ones keep their separator, so that the
    // others keep their places: an empty part and then "Main St" give "; Main St".
    std::size_t used = parts.size();
    while (used > 0 && parts[used - 1].empty())
        --used;
    std::string value;
    for (std::size_t i = 0; i < used; ++i) {
        if (i > 0)
            value += addressSeparator;
        value += parts[i];
    }
    return value;
}

std::vector<std::string> addressParts(std::string_view value)
{
    std::vector<std::string> parts;
    // At most four cuts, so the fifth part keeps any further separators as text.
    while (parts.size() < 4) {
        const std::size_t at = value.find(addressSeparator);
        if (at == std::string_view::npos)
            break;
        parts.emplace_back(value.substr(0, at));
        value.remove_prefix(at + addressSeparator.size());
    }
    parts.emplace_back(value);
    // Fills up with empty parts, so callers get five even for an empty value; there are never more
    // than five to cut.
    parts.resize(5);
    return parts;
}

}  // namespace exchange

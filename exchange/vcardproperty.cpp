/*
 * Turns one logical vCard line into UTF-8 text in separate steps. parseProperty sets a
 * VCardProperty to views into the line, so the line must outlive it. decodeValue then undoes the
 * transfer encoding, next the character set and last the line breaks. A FileCoding is shared by
 * the values of one file, because the first undeclared value that is not UTF-8 changes how later
 * ones are read. Structured values must be split before they are unescaped, since unescaping
 * removes the backslashes that protect a ';'.
 */
#include "exchange/vcardproperty.h"

#include "exchange/base64.h"
#include "exchange/encodingchoice.h"
#include "exchange/quotedprintable.h"
#include "exchange/textcodec.h"
#include "exchange/textscan.h"

namespace exchange {

namespace {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The end of a parameter value that starts at i: a ',' ';' or ':' outside quotes.
std::size_t valueEnd(std::string_view line, std::size_t i, bool honourQuotes)
{
    // With quotes honoured, a quote that never closes hides each later delimiter, and npos comes
    // back; parseProperty relies on that to try again.
    bool quoted = false;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && honourQuotes)
            quoted = !quoted;
        else if (!quoted && (c == ',' || c == ';' || c == ':'))
            return i;
    }
    return std::string_view::npos;
}

std::string_view unquoted(std::string_view v)
{
    // The size check keeps a value that is one single quote from counting as both its opening and
    // closing quote.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.substr(1, v.size() - 2);
    return v;
}

enum class Transfer { none, quotedPrintable, base64 };

// Where several parameters name an encoding, the last one wins. charset is left as it was when no
// CHARSET is present, so the caller passes it in empty. A bare B is not taken for base64, only
// ENCODING=B is, while a bare BASE64 or QUOTED-PRINTABLE counts.
Transfer transferOf(const VCardProperty& p, std::string_view& charset)
{
    Transfer t = Transfer::none;
    for (const auto& param : p.parameters) {
        const bool bare = param.name.empty();
        if (bare || equalsUpper(param.name, "ENCODING")) {
            if (equalsUpper(param.value, "QUOTED-PRINTABLE"))
                t = Transfer::quotedPrintable;
            else if (equalsUpper(param.value, "BASE64") || (!bare && equalsUpper(param.value, "B")))
                t = Transfer::base64;
        } else if (equalsUpper(param.name, "CHARSET")) {
            charset = param.value;
        }
    }
    return t;
}

// Upper case makes "tel" and "TEL" yield the same warning text, which addWarning then keeps once.
std::string warningName(const VCardProperty& p)
{
    std::string name(p.name);
    for (char& c : name)
        c = upper(c);
    return name;
}

void addWarning(std::vector<std::string>& warnings, std::string text)
{
    for (const auto& w : warnings)
        if (w == text)
            return;
    warnings.push_back(std::move(text));
}

std::string iconvName(std::string_view charset)
{
    return iconvEncodingName(charset);
}

void normaliseLineBreaks(std::string& text)
{
    // Without a CR there is nothing to change, and the copy is saved.
    if (text.find('\r') == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        // The LF of a CRLF is skipped, so that the pair gives one break: "a\r\nb\rc" becomes
        // "a\nb\nc".
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    text = std::move(out);
}

}  // namespace

namespace {

// Line "item1.TEL;TYPE=home,cell:123" gives group item1, name TEL, the parameters TYPE=home and
// TYPE=cell, and value 123.
PropertySyntax parseWith(std::string_view line, VCardProperty& property, bool honourQuotes)
{
    property.group = {};
    property.parameters.clear();
    property.value = {};
    std::size_t i = 0;
    while (i < line.size() && line[i] != ';' && line[i] != ':')
        ++i;
    if (i == line.size())
        return PropertySyntax::noColon;
    std::string_view name = line.substr(0, i);
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        property.group = name.substr(0, dot);
        name.remove_prefix(dot + 1);
    }
    property.name = name;
    // At each test i stands on the delimiter that ended the previous part, a ';' or a ':', so
    // line[i] is in range and the loop ends at the ':' before the value.
    while (line[i] == ';') {
        const std::size_t start = i + 1;
        std::size_t j = start;
        while (j < line.size() && line[j] != '=' && line[j] != ';' && line[j] != ':')
            ++j;
        if (j == line.size())
            return PropertySyntax::noColon;
        if (line[j] != '=') {
            // An empty parameter, as in "TEL;;CELL:", is passed over.
            if (j > start)
                property.parameters.push_back({{}, line.substr(start, j - start)});
            i = j;
            continue;
        }
        const std::string_view paramName = line.substr(start, j - start);
        i = j;
        // A comma keeps the loop on the same parameter name, and each value becomes an entry of
        // its own.
        do {
            const std::size_t from = i + 1;
            const std::size_t end = valueEnd(line, from, honourQuotes);
            if (end == std::string_view::npos)
                return PropertySyntax::noColon;
            property.parameters.push_back({paramName, unquoted(line.substr(from, end - from))});
            i = end;
        } while (line[i] == ',');
    }
    property.value = line.substr(i + 1);
    return property.name.empty() ? PropertySyntax::noName : PropertySyntax::ok;
}

}  // namespace

PropertySyntax parseProperty(std::string_view line, VCardProperty& property)
{
    // In TEL;X="a:1 the open quote hides the ':', so the first pass finds no end. The second
    // treats quotes as plain characters and gives X the value "a with its quote, and the property
    // the value 1.
    const PropertySyntax syntax = parseWith(line, property, true);
    // A quote left open in some parameter should not cost the whole card.
    if (syntax == PropertySyntax::noColon && line.find(':') != std::string_view::npos)
        return parseWith(line, property, false);
    return syntax;
}

FileCoding::FileCoding(std::string_view file, bool unicode, const std::string& given,
                       std::function<void(std::string)> report)
    : file_(file), unicode_(unicode), report_(std::move(report))
{
    if (unicode_ || given.empty())
        return;
    // An encoding given by the user settles the matter at once: undeclared then neither tests
    // bytes nor runs detection.
    decided_ = true;
    const EncodingChoice choice = chooseEncoding({}, given);
    encoding_ = choice.iconvName;
    if (!encoding_.empty())
        report_(encodingReport(choice));
}

FileCoding::FileCoding(const EncodingChoice& detected, const std::string& given,
                       std::function<void(std::string)> report)
    : FileCoding(std::string_view(), false, given, std::move(report))
{
    // Takes the place of detection over file_, which is empty here; it is not consulted when given
    // has already decided the encoding.
    detected_ = detected;
}

// The switch goes one way. Until a value fails the UTF-8 test, the empty name is returned; from
// then on encoding_ is returned without looking at the bytes, and foundUtf8 stays false. decided_
// is set before reporting, so detection and its report happen at most once.
const std::string& FileCoding::undeclared(std::string_view bytes, bool& foundUtf8)
{
    static const std::string utf8;
    foundUtf8 = false;
    if (!decided_) {
        foundUtf8 = isValidUtf8(bytes);
        if (!foundUtf8) {
            decided_ = true;
            const EncodingChoice choice = detected_ ? *detected_ : chooseEncoding(file_, "");
            encoding_ = choice.iconvName;
            if (!encoding_.empty())
                report_(encodingReport(choice));
        }
    }
    return decided_ ? encoding_ : utf8;
}

std::string decodeValue(const VCardProperty& property, FileCoding& coding, std::vector<std::string>& warnings)
{
    std::string scratch;
    const std::string_view text = decodeValue(property, coding, warnings, scratch);
    // When the view lies in scratch it covers the whole string, which can be moved out instead of
    // copied.
    return text.data() == scratch.data() ? std::move(scratch) : std::string(text);
}

std::string_view decodeValue(const VCardProperty& property, FileCoding& coding, std::vector<std::string>& warnings,
                             std::string& scratch)
{
    std::string_view charset;
    const Transfer transfer = transferOf(property, charset);
    std::string decoded;
    std::string_view bytes = property.value;
    if (transfer != Transfer::none) {
        decoded = transfer == Transfer::quotedPrintable ? decodeQuotedPrintable(bytes) : decodeBase64(bytes);
        bytes = decoded;
    }

    // Text that needs nothing more is viewed where it lies: in the line, or in decoded.
    std::string_view text;
    bool foundUtf8 = false;
    // In a file converted as a whole, a plain value is UTF-8 already, and converting it again by
    // its CHARSET would garble it. A value declared UTF-8 whose bytes are not valid goes on to the
    // conversion below.
    if ((coding.unicode() && transfer == Transfer::none)
        || ((equalsUpper(charset, "UTF-8") || equalsUpper(charset, "UTF8")) && isValidUtf8(bytes))) {
        text = bytes;
    } else if (!charset.empty()) {
        bool replaced = false;
        if (charsetToUtf8(bytes, iconvName(charset), scratch, replaced)) {
            if (replaced)
                addWarning(warnings, warningName(property) + ": characters not valid in " + std::string(charset)
                                         + " were replaced");
        } else {
            bool notUtf8 = false;
            scratch = guessedToUtf8(bytes, notUtf8);
            addWarning(warnings, warningName(property) + ": character set " + std::string(charset)
                                     + " is unknown, read as " + (notUtf8 ? "windows-1252" : "UTF-8"));
        }
        text = scratch;
    } else if (const std::string& encoding = coding.undeclared(bytes, foundUtf8); !encoding.empty()) {
        bool replaced = false;
        charsetToUtf8(bytes, encoding, scratch, replaced);
        if (replaced)
            addWarning(warnings, warningName(property) + ": characters not valid in the file's encoding were replaced");
        text = scratch;
    } else if (foundUtf8 || isValidUtf8(bytes)) {
        text = bytes;
    } else {
        // The file is UTF-8, and so is every value of it that is not encoded.
        scratch = windows1252ToUtf8(bytes);
        addWarning(warnings, warningName(property) + ": not UTF-8, read as windows-1252");
        text = scratch;
    }
    // decoded dies with this call, so text still lying in it is moved to scratch, and the view is
    // taken from there.
    if (text.find('\r') == std::string_view::npos)
        return text.data() == decoded.data() ? std::string_view(scratch = std::move(decoded)) : text;
    // The breaks are rewritten in place, so text that lies elsewhere is copied to scratch first.
    if (text.data() != scratch.data())
        scratch.assign(text);
    normaliseLineBreaks(scratch);
    return scratch;
}

void splitComponents(std::string_view value, std::vector<std::string_view>& parts)
{
    parts.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') {
            // Steps over the escaped character, so "a\;b;c" gives "a\;b" and "c", escapes still
            // in. A backslash at the very end just ends the loop.
            ++i;
        } else if (value[i] == ';') {
            parts.push_back(value.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty: an empty value gives one empty part, and "a;" gives two.
    parts.push_back(value.substr(start));
}

std::vector<std::string_view> splitComponents(std::string_view value)
{
    std::vector<std::string_view> parts;
    splitComponents(value, parts);
    return parts;
}

void appendUnescaped(std::string& out, std::string_view text, bool commasToBlanks)
{
    if ((commasToBlanks ? findAny<'\\', ','>(text) : findAny<'\\'>(text)) == std::string_view::npos) {
        out.append(text);
        return;
    }
    // Marks where this text starts, so that a blank already in out does not count as one before
    // the first comma.
    const std::size_t begin = out.size();
    out.reserve(begin + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',' && commasToBlanks) {
            // A blank is added only where none is beside the comma: "a,b", "a, b" and "a,,b" all
            // give "a b".
            const bool blankBefore = out.size() > begin && out.back() == ' ';
            const bool blankAfter = i + 1 < text.size() && text[i + 1] == ' ';
            if (!blankBefore && !blankAfter)
                out += ' ';
            continue;
        }
        // A backslash with nothing after it is kept as a plain character.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char e = text[i + 1];
        if (e == '\\' || e == ',' || e == ';')
            out += e;
        else if (e == 'n' || e == 'N')
            out += '\n';
        else
            out.append(text.substr(i, 2));
        ++i;
    }
}

std::string unescapeText(std::string_view text, bool commasToBlanks)
{
    std::string out;
    appendUnescaped(out, text, commasToBlanks);
    return out;
}

}  // namespace exchange

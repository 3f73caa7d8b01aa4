#include "exchange/vcardlines.h"

#include "exchange/readlimits.h"
#include "exchange/textscan.h"

#include <algorithm>

namespace exchange {

namespace {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool startsWithWord(std::string_view text, std::size_t at, std::string_view upperWord)
{
    if (text.size() - at < upperWord.size())
        return false;
    for (std::size_t k = 0; k < upperWord.size(); ++k)
        if (upper(text[at + k]) != upperWord[k])
            return false;
    return true;
}

struct Transfer {
    bool quotedPrintable = false;
    bool base64 = false;
};

// What the name and parameters of a content line (all before its ':') say of how its value
// is written on: quoted-printable breaks softly, base64 runs on over unindented lines.
// Every line has a head, so each word is looked for by a byte of it that heads hold few of.
Transfer transferOf(std::string_view head)
{
    Transfer t;
    for (std::size_t i = findAny<'-', '6', '='>(head); i != std::string_view::npos; i = findAny<'-', '6', '='>(head, i + 1)) {
        switch (head[i]) {
        case '-':
            t.quotedPrintable = t.quotedPrintable || (i >= 6 && startsWithWord(head, i - 6, "QUOTED-PRINTABLE"));
            break;
        case '6':
            t.base64 = t.base64 || (i >= 4 && startsWithWord(head, i - 4, "BASE64"));
            break;
        default:
            t.base64 = t.base64
                       || (i >= 8 && startsWithWord(head, i - 8, "ENCODING=B") && (i + 2 == head.size() || head[i + 2] == ';'));
            break;
        }
    }
    return t;
}

bool isBase64Text(std::string_view line)
{
    if (line.empty())
        return false;
    for (const char c : line) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                        || c == '/' || c == '=';
        if (!ok)
            return false;
    }
    return true;
}

// The value ends in a backslash that no other backslash escapes: some writers continue
// a value on the next line so.
bool endsInLoneBackslash(std::string_view line)
{
    std::size_t n = 0;
    while (n < line.size() && line[line.size() - 1 - n] == '\\')
        ++n;
    return n % 2 == 1;
}

// [group.]NAME followed by ':', or by ';' and a ':' later: the start of a property.
bool looksLikeProperty(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            break;
        ++i;
    }
    if (i == 0 || i == line.size())
        return false;
    return line[i] == ':' || (line[i] == ';' && line.find(':', i) != std::string_view::npos);
}

}  // namespace

// A line longer than the bound is cut there, so the window holds two of them and more.
constexpr std::size_t windowBytes = 2 * limits::lineBytes + (std::size_t{4} << 20);

VCardLines::VCardLines(TextSource& source, bool fileHasLf, long firstLine)
    : window_(source, windowBytes), fileHasLf_(fileHasLf), lineNumber_(firstLine - 1)
{
    more();
}

bool VCardLines::more()
{
    if (!window_.more())
        return false;
    text_ = window_.text();
    return true;
}

void VCardLines::dropRead()
{
    const std::size_t shift = window_.dropBefore(pos_);
    if (shift == 0)
        return;
    text_ = window_.text();
    pos_ -= shift;
    dropped_ += shift;
    haveAhead_ = false;
}

std::size_t VCardLines::lineEnd(std::size_t i)
{
    for (;;) {
        if (const std::size_t end = findAny<'\r', '\n'>(text_, i); end != std::string_view::npos)
            return end;
        i = text_.size();
        if (!more())
            return i;
    }
}

const VCardLines::Physical& VCardLines::peek()
{
    if (haveAhead_)
        return ahead_;
    Physical& p = ahead_;
    std::size_t i = lineEnd(pos_);
    // In a file whose lines end in LF, a lone CR followed by text that is no property,
    // fold or line end is one that a program left inside a value.
    const auto loneCr = [&] {
        if (!fileHasLf_ || i >= text_.size() || text_[i] != '\r')
            return false;
        want(i + 2);
        if (i + 1 == text_.size() || text_[i + 1] == '\n' || text_[i + 1] == '\r' || text_[i + 1] == ' '
            || text_[i + 1] == '\t')
            return false;
        want(i + 258);
        return !looksLikeProperty(text_.substr(i + 1, 256));
    };
    while (loneCr())
        i = lineEnd(i + 1);
    p.text = text_.substr(pos_, i - pos_);
    if (i < text_.size()) {
        want(i + 3);
        const auto at = [&](std::size_t k, char c) { return i + k < text_.size() && text_[i + k] == c; };
        // CR CR LF is a CRLF that went through a second conversion (iPhone exports).
        if (text_[i] == '\r' && at(1, '\r') && at(2, '\n'))
            i += 3;
        else if (text_[i] == '\r' && at(1, '\n'))
            i += 2;
        else
            ++i;
    }
    p.end = i;
    haveAhead_ = true;
    return p;
}

void VCardLines::take()
{
    pos_ = peek().end;
    haveAhead_ = false;
    ++lineNumber_;
}

bool VCardLines::next(std::string_view& line, long& lineNumber)
{
    tooLong_ = false;
    for (;;) {
        // A window filled by a line past the bound is let go of here, between lines.
        dropRead();
        if (atEnd())
            return false;
        const std::uint64_t start = dropped_ + pos_;
        const Physical first = peek();
        take();
        if (std::all_of(first.text.begin(), first.text.end(), [](char c) { return c == ' ' || c == '\t'; }))
            continue;
        lineNumber = lineNumber_;
        lineOffset_ = start;
        std::string_view current = first.text;
        std::string_view last = first.text;   // the physical line taken last
        bool joined = false;
        const auto append = [&](std::string_view more, std::size_t dropAtEnd) {
            if (!joined) {
                joined_.assign(current.substr(0, limits::lineBytes));
                joined = true;
            }
            if (joined_.size() - dropAtEnd + more.size() > limits::lineBytes) {
                tooLong_ = true;
                return;
            }
            joined_.resize(joined_.size() - dropAtEnd);
            joined_.append(more);
            current = joined_;
        };
        // Soft breaks and base64 runs are known by the name and parameters, which are
        // looked at once, when the ':' that ends them has been seen.
        bool headClosed = false, quoted = false, quotedPrintable = false, base64 = false;
        std::size_t scanned = 0;
        const auto readHead = [&] {
            while (!headClosed) {
                const std::size_t at = quoted ? findAny<'"'>(current, scanned) : findAny<':', '"'>(current, scanned);
                scanned = at == std::string_view::npos ? current.size() : at + 1;
                if (at == std::string_view::npos)
                    break;
                if (current[at] == '"')
                    quoted = !quoted;
                else
                    headClosed = true;
            }
            if (headClosed) {
                const Transfer transfer = transferOf(current.substr(0, scanned - 1));
                quotedPrintable = transfer.quotedPrintable;
                base64 = transfer.base64;
            }
        };
        readHead();
        while (!atEnd()) {
            const Physical& p = peek();
            if (tooLong_) {
                // Passed over to the end of the line, so that the next one starts where it should.
                const bool continued = (!p.text.empty() && (p.text[0] == ' ' || p.text[0] == '\t'))
                                       || (quotedPrintable && !last.empty() && last.back() == '=')
                                       || (base64 && isBase64Text(p.text));
                if (!continued)
                    break;
                last = p.text;
                take();
                continue;
            }
            if (quotedPrintable && !last.empty() && last.back() == '=') {
                append(p.text, 1);
            } else if (!p.text.empty() && (p.text[0] == ' ' || p.text[0] == '\t')) {
                append(p.text.substr(1), 0);
            } else if (base64 && isBase64Text(p.text)) {
                append(p.text, 0);
            } else if (headClosed && !quotedPrintable && !base64 && !p.text.empty() && endsInLoneBackslash(current)
                       && !looksLikeProperty(p.text)) {
                // The backslash and the line end read as the escape of a line break.
                append("n", 0);
                append(p.text, 0);
            } else {
                break;
            }
            last = p.text;
            take();
            if (!headClosed)
                readHead();
        }
        if (current.size() > limits::lineBytes) {
            tooLong_ = true;
            current = current.substr(0, limits::lineBytes);
        }
        line = current;
        return true;
    }
}

}  // namespace exchange

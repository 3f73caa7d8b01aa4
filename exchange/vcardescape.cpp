#include "exchange/vcardescape.h"

#include "exchange/textscan.h"

#include <array>

namespace exchange {

namespace {

constexpr std::size_t maxQuotedLineOctets = 76;

bool isPrintableAscii(unsigned char b)
{
    return b >= 0x20 && b < 0x7F;
}

// Appends text with a backslash before each backslash, semicolon and (when commas) comma;
// the runs between them go in whole, since most values hold none.
void appendWithBackslashes(std::string& out, std::string_view text, bool commas)
{
    const auto next = [&](std::size_t from) {
        return commas ? findAny<'\\', ';', ','>(text, from) : findAny<'\\', ';'>(text, from);
    };
    std::size_t from = 0;
    for (std::size_t i = 0; (i = next(i)) != std::string_view::npos; ++i) {
        out.append(text.data() + from, i - from);
        out += '\\';
        from = i;
    }
    out.append(text.data() + from, text.size() - from);
}

// The bytes that 3.0 and 4.0 escape, looked up: values are short, and most of their
// bytes are letters.
constexpr std::array<bool, 256> escapedBytes = [] {
    std::array<bool, 256> bytes{};
    for (const unsigned char c : {'\\', ',', ';', '\r', '\n'})
        bytes[c] = true;
    return bytes;
}();

}  // namespace

void appendEscaped(std::string& out, std::string_view text)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!escapedBytes[static_cast<unsigned char>(c)])
            continue;
        out.append(text.data() + from, i - from);
        out += '\\';
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += 'n';
        } else {
            out += c;
        }
        from = i + 1;
    }
    out.append(text.data() + from, text.size() - from);
}

void appendEscaped21(std::string& out, std::string_view text)
{
    appendWithBackslashes(out, text, false);
}

void appendEscaped21List(std::string& out, std::string_view text)
{
    appendWithBackslashes(out, text, true);
}

bool needsQuotedPrintable(std::string_view text)
{
    for (const char c : text)
        if (!isPrintableAscii(static_cast<unsigned char>(c)))
            return true;
    return false;
}

void appendQuotedPrintable(std::string& out, std::string_view value, std::size_t lineOctets)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // Room for the '=' of a soft break is always kept.
    const auto put = [&](std::string_view unit) {
        if (lineOctets + unit.size() > maxQuotedLineOctets - 1) {
            out += "=\r\n";
            lineOctets = 0;
        }
        out += unit;
        lineOctets += unit.size();
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (b == '\r' || b == '\n') {
            if (b == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            put("=0D");
            put("=0A");
            continue;
        }
        // A blank that ends the value would end its line too, and be lost to readers.
        const bool lastBlank = b == ' ' && i + 1 == value.size();
        if (b >= 0x21 && b < 0x7F && b != '=') {
            const char c = static_cast<char>(b);
            put(std::string_view(&c, 1));
        } else if (b == ' ' && !lastBlank) {
            put(" ");
        } else {
            if (b >= 0xC0) {
                // A character's bytes stay on one line, for readers that decode line by line.
                std::size_t length = 1;
                while (length < 4 && i + length < value.size()
                       && (static_cast<unsigned char>(value[i + length]) & 0xC0) == 0x80)
                    ++length;
                if (lineOctets + 3 * length > maxQuotedLineOctets - 1) {
                    out += "=\r\n";
                    lineOctets = 0;
                }
            }
            const char triple[3] = {'=', hex[b >> 4], hex[b & 0x0F]};
            put(std::string_view(triple, 3));
        }
    }
}

}  // namespace exchange

#include "exchange/encodingchoice.h"

#include "exchange/textcodec.h"

#include <uchardet.h>

#include <iconv.h>

#include <algorithm>

namespace exchange {

namespace {

using Source = EncodingChoice::Source;

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

const EncodingChoice fallback{"WINDOWS-1252", "windows-1252", Source::fallback};

bool hasHighByte(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// What uchardet answers, as this program names and reads it.
EncodingChoice fromDetector(std::string_view answer)
{
    const std::string upper = upperAscii(answer);
    if (upper.empty())
        return fallback;
    // ISO-8859-1 is the detector's name for Western text; windows-1252 has all its
    // letters and reads the quotes and dashes that such files hold besides.
    // On a few words of Western text it may answer ISO-8859-3, whose letters there are
    // Latin-1's; a card file in Maltese or Esperanto's own encoding is far rarer.
    if (upper == "ISO-8859-1" || upper == "WINDOWS-1252" || upper == "ISO-8859-3")
        return {"WINDOWS-1252", "windows-1252", Source::detected};
    // The detector saw only some lines of a file that is not UTF-8 as a whole.
    if (upper == "UTF-8" || upper == "ASCII")
        return fallback;
    if (upper == "SHIFT_JIS")
        return {iconvEncodingName(upper), "Shift_JIS", Source::detected};
    return {iconvEncodingName(upper), std::string(answer), Source::detected};
}

}  // namespace

std::string iconvEncodingName(std::string_view name)
{
    const std::string upper = upperAscii(name);
    if (upper == "SHIFT_JIS" || upper == "SHIFT-JIS" || upper == "SJIS" || upper == "X-SJIS" || upper == "MS_KANJI")
        return "CP932";
    if (upper == "EUC-KR" || upper == "EUCKR" || upper == "KS_C_5601-1987")
        return "CP949";
    if (upper == "GBK" || upper == "GB2312")
        return "GB18030";
    return std::string(name);
}

bool isKnownEncoding(const std::string& name)
{
    const iconv_t cd = iconv_open("UTF-8", iconvEncodingName(name).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

EncodingChoice chooseEncoding(std::string_view bytes, const std::string& given)
{
    if (!given.empty()) {
        const std::string upper = upperAscii(given);
        if (upper == "UTF-8" || upper == "UTF8")
            return {"", "UTF-8", Source::given};
        return {iconvEncodingName(given), given, Source::given};
    }
    if (isValidUtf8(bytes))
        return {"", "UTF-8", Source::utf8};

    EncodingProbe probe;
    probe.feed(bytes);
    return probe.choice();
}

namespace {

// Enough text to be sure, and not the whole of a large file.
constexpr std::size_t enoughForDetector = std::size_t{1} << 20;
// Of a line that goes on past a piece, what the detector may be given at most.
constexpr std::size_t longestLine = std::size_t{16} << 20;

// The bytes a UTF-8 sequence that begins with lead takes; 0 for no lead byte.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

}  // namespace

EncodingProbe::EncodingProbe() : detector_(uchardet_new()) {}

EncodingProbe::~EncodingProbe()
{
    uchardet_delete(detector_);
}

void EncodingProbe::feed(std::string_view piece)
{
    feedValidity(piece);
    feedDetector(piece);
}

void EncodingProbe::feedValidity(std::string_view piece)
{
    if (!valid_)
        return;
    std::size_t from = 0;
    if (!carry_.empty()) {
        const std::size_t need = sequenceLength(static_cast<unsigned char>(carry_[0]));
        while (carry_.size() < need && from < piece.size())
            carry_ += piece[from++];
        if (carry_.size() < need)
            return;
        valid_ = isValidUtf8(carry_);
        carry_.clear();
        if (!valid_)
            return;
    }
    // A sequence begun in the last three bytes may end in the next piece.
    std::size_t cut = piece.size();
    for (std::size_t back = 1; back <= 3 && back <= piece.size() - from; ++back) {
        const auto c = static_cast<unsigned char>(piece[piece.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        if (c >= 0xC0 && sequenceLength(c) > back)
            cut = piece.size() - back;
        break;
    }
    valid_ = isValidUtf8(piece.substr(from, cut - from));
    carry_.assign(piece.substr(cut));
}

void EncodingProbe::detectLine(std::string_view line)
{
    if (detected_ || !hasHighByte(line))
        return;
    if (uchardet_handle_data(detector_, line.data(), line.size()) != 0) {
        detected_ = true;
        return;
    }
    fed_ += line.size();
    detected_ = fed_ >= enoughForDetector;
}

void EncodingProbe::feedDetector(std::string_view piece)
{
    while (!detected_ && !piece.empty()) {
        const std::size_t newline = piece.find('\n');
        if (newline == std::string_view::npos) {
            line_.append(piece.substr(0, longestLine - std::min(longestLine, line_.size())));
            return;
        }
        const std::string_view end = piece.substr(0, newline + 1);
        if (line_.empty()) {
            detectLine(end);
        } else {
            line_.append(end);
            detectLine(line_);
            line_.clear();
        }
        piece.remove_prefix(newline + 1);
    }
}

EncodingChoice EncodingProbe::choice()
{
    if (isUtf8())
        return {"", "UTF-8", Source::utf8};
    if (!line_.empty()) {
        detectLine(line_);
        line_.clear();
    }
    uchardet_data_end(detector_);
    return fromDetector(uchardet_get_charset(detector_));
}

std::string encodingReport(const EncodingChoice& choice)
{
    switch (choice.source) {
    case Source::detected:
        return "the file is not UTF-8; it was read as " + choice.shownName + ", as detected (--encoding names another)";
    case Source::fallback:
        return "the file is not UTF-8, and its encoding was not recognised; it was read as windows-1252"
               " (--encoding names another)";
    default:
        return "the file was read as " + choice.shownName;
    }
}

}  // namespace exchange

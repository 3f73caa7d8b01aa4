#include "exchange/encodingchoice.h"

#include "exchange/textcodec.h"

#include <uchardet.h>

#include <iconv.h>

#include <memory>
#include <type_traits>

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

    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                                   &uchardet_delete);
    // Enough text to be sure, and not the whole of a large file.
    constexpr std::size_t enough = std::size_t{1} << 20;
    std::size_t fed = 0;
    for (std::size_t pos = 0; pos < bytes.size() && fed < enough;) {
        std::size_t end = bytes.find('\n', pos);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        const std::string_view line = bytes.substr(pos, end - pos);
        if (hasHighByte(line)) {
            if (uchardet_handle_data(detector.get(), line.data(), line.size()) != 0)
                break;
            fed += line.size();
        }
        pos = end;
    }
    uchardet_data_end(detector.get());
    return fromDetector(uchardet_get_charset(detector.get()));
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

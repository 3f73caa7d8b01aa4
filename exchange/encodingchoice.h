// Choosing the encoding of a file that does not say it: the user's, else UTF-8 when it
// is valid, else what a detector (uchardet) finds in it.
#pragma once

#include <string>
#include <string_view>

struct uchardet;

namespace exchange {

struct EncodingChoice {
    std::string iconvName;   // what iconv is given; empty for UTF-8, which is kept as it is
    std::string shownName;   // how the report names it
    enum class Source { given, utf8, detected, fallback } source = Source::utf8;
};

// For bytes without a byte-order mark. given (from --encoding) wins when not empty.
// The detector looks at lines that hold bytes above 0x7F; when it finds nothing,
// windows-1252 is taken, which has a character for almost every byte.
EncodingChoice chooseEncoding(std::string_view bytes, const std::string& given);

// The same choice (given none) for a file handed over in pieces, so that it need not be
// held whole: whether it is UTF-8 throughout, and what the detector makes of it.
class EncodingProbe {
public:
    EncodingProbe();
    ~EncodingProbe();
    EncodingProbe(const EncodingProbe&) = delete;
    EncodingProbe& operator=(const EncodingProbe&) = delete;

    // The next piece of the bytes, in order.
    void feed(std::string_view piece);
    // Once every piece is fed.
    bool isUtf8() const { return valid_ && carry_.empty(); }
    EncodingChoice choice();

private:
    void feedValidity(std::string_view piece);
    void feedDetector(std::string_view piece);
    void detectLine(std::string_view line);

    bool valid_ = true;
    std::string carry_;   // a UTF-8 sequence that goes on in the next piece
    ::uchardet* detector_;
    std::string line_;    // the start of a line that goes on in the next piece
    std::size_t fed_ = 0;
    bool detected_ = false;   // the detector has seen enough, or has had enough
};

// The name iconv gets for an encoding named by a file or a user. Shift_JIS goes through
// its Windows form, CP932: iconv's Shift_JIS reads 0x5C as a yen sign, which would turn
// the backslash of every escape into text, while the phones and mail programs that write
// Shift_JIS mean a backslash by it. EUC-KR goes through its Windows superset, CP949.
std::string iconvEncodingName(std::string_view name);

// iconv can read text in the named encoding.
bool isKnownEncoding(const std::string& name);

// What the report says of a file read in a chosen encoding other than UTF-8.
std::string encodingReport(const EncodingChoice& choice);

}  // namespace exchange

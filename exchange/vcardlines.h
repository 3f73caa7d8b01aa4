// The logical lines of a vCard file: physical lines (ended by CRLF, LF or CR) joined where
// a line was folded, where a quoted-printable value breaks softly, where 2.1 writers
// let base64 run on over unindented lines, and where a value ends in a lone backslash
// and goes on in a line that is no property (joined as an escaped line break). A lone CR
// inside a value of a file of LF or CRLF lines is kept in the value.
#pragma once

#include <string>
#include <string_view>

namespace exchange {

class VCardLines {
public:
    explicit VCardLines(std::string_view text) : text_(text), fileHasLf_(text.find('\n') != std::string_view::npos) {}

    // The next logical line that is not empty, and the number (from 1) of the physical
    // line it starts on; false at the end of the text. The line stays valid until the
    // next call.
    bool next(std::string_view& line, long& lineNumber);
    // The last line given was longer than limits::lineBytes: it was read past, and only
    // its beginning given.
    bool tooLong() const { return tooLong_; }

private:
    struct Physical {
        std::string_view text;
        std::size_t end = 0;   // where the line after it starts
    };
    const Physical& peek();
    void take();

    std::string_view text_;
    bool fileHasLf_;
    std::size_t pos_ = 0;
    Physical ahead_;          // the line at pos_, once peeked
    bool haveAhead_ = false;
    long lineNumber_ = 0;    // of the last physical line taken
    std::string joined_;
    bool tooLong_ = false;
};

}  // namespace exchange

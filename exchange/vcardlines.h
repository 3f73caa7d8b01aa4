// The logical lines of a vCard file: physical lines (ended by CRLF, LF or CR) joined where
// a line was folded, where a quoted-printable value breaks softly, where 2.1 writers
// let base64 run on over unindented lines, and where a value ends in a lone backslash
// and goes on in a line that is no property (joined as an escaped line break). A lone CR
// inside a value of a file of LF or CRLF lines is kept in the value.
#pragma once

#include "exchange/textsource.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace exchange {

class VCardLines {
public:
    explicit VCardLines(std::string_view text)
        : window_(text), text_(text), fileHasLf_(text.find('\n') != std::string_view::npos)
    {
    }
    // The text as source hands it over, only the part at hand held; fileHasLf: a line
    // feed is somewhere in it. Its first line is numbered firstLine.
    VCardLines(TextSource& source, bool fileHasLf, long firstLine = 1);

    // The next logical line that is not empty, and the number (from 1) of the physical
    // line it starts on; false at the end of the text. The line stays valid until the
    // next call.
    bool next(std::string_view& line, long& lineNumber);
    // The last line given was longer than limits::lineBytes: it was read past, and only
    // its beginning given.
    bool tooLong() const { return tooLong_; }
    // Where the last line given starts, from the start of the text.
    std::uint64_t lineOffset() const { return lineOffset_; }

private:
    struct Physical {
        std::string_view text;
        std::size_t end = 0;   // where the line after it starts
    };
    const Physical& peek();
    void take();
    // More of the source into the window; false at its end.
    bool more();
    bool atEnd() { return pos_ >= text_.size() && !more(); }
    // The window holds n bytes, or all that is left.
    void want(std::size_t n)
    {
        while (text_.size() < n && more()) {
        }
    }
    // Between lines, what has been read is let go.
    void dropRead();
    // Past the end of the next line end from i, or to the end of the text.
    std::size_t lineEnd(std::size_t i);

    TextWindow window_;
    std::string_view text_;   // what the window holds
    bool fileHasLf_;
    std::size_t pos_ = 0;
    Physical ahead_;          // the line at pos_, once peeked
    bool haveAhead_ = false;
    long lineNumber_ = 0;    // of the last physical line taken
    std::uint64_t dropped_ = 0;      // bytes let go of before the window
    std::uint64_t lineOffset_ = 0;
    std::string joined_;
    bool tooLong_ = false;
};

}  // namespace exchange

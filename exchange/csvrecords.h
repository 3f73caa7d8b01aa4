// Splitting CSV text into records of fields (RFC 4180, read leniently): quoted fields with
// doubled quotes and line breaks, records ended by CRLF, LF or CR.
#pragma once

#include "exchange/textsource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// One record; fields beyond size are left-over storage, kept so that their strings are reused.
struct CsvRecord {
    std::vector<std::string> fields;
    std::size_t size = 0;
    long line = 0;  // physical line where the record begins, from 1

    std::string_view field(std::size_t i) const { return i < size ? std::string_view(fields[i]) : std::string_view(); }
    bool blank() const;  // every field empty
};

// A field without the blanks (spaces, tabs) around it.
std::string_view trimmedField(std::string_view field);

// The delimiter of the header row (the first non-empty line): whichever of comma, semicolon
// and tab occurs most outside quotes; comma when none does or on a tie.
char chooseCsvDelimiter(std::string_view text);

class CsvRecords {
public:
    CsvRecords(std::string_view text, char delimiter)
        : window_(text), text_(text), delimiter_(delimiter), fileHasLf_(text.find('\n') != std::string_view::npos)
    {
    }
    // The text as source hands it over, only the part at hand held; fileHasLf: a line
    // feed is somewhere in it. The delimiter is set once head() has been looked at. Its
    // first line is numbered firstLine.
    CsvRecords(TextSource& source, bool fileHasLf, long firstLine = 1);
    // The beginning of the text (at least its first line, when that is not too long).
    std::string_view head() const { return text_; }
    void setDelimiter(char delimiter) { delimiter_ = delimiter; }
    char delimiter() const { return delimiter_; }

    enum class Next { record, end, unclosedQuote, tooLarge };

    // Reads the next record into record. A line break inside a quoted field becomes "\n".
    // unclosedQuote: a quoted field runs to the end of the text; record.line tells where
    // its record began, and nothing is left to read. tooLarge: the record has more than
    // limits::csvFields fields or limits::lineBytes bytes; it was read past but not kept
    // whole, and reading may go on with the next one.
    Next next(CsvRecord& record);

    // Passes over the rest of the current line (a "sep=;" line, say).
    void skipLine();

    // Where the next record starts, from the start of the text, and its line.
    std::uint64_t offset() const { return dropped_ + pos_; }
    long line() const { return line_; }

private:
    bool quotedField(std::string& out);
    void unquotedRun(std::string& out);
    void lineBreak();
    // Appends text_[from, to) to out while the record is within its bounds.
    void take(std::string& out, std::size_t from, std::size_t to);
    // More of the source into the window, letting go of what lies before pos_ when the
    // window is full. False at the end of the text.
    bool more();
    // The window holds pos_ + n bytes, or all that is left.
    void want(std::size_t n)
    {
        while (text_.size() < pos_ + n && more()) {
        }
    }
    // Takes the text from pos_ up to the first of the stops a, b and c into out, and
    // leaves pos_ there; false (pos_ at the end) when the text ends first.
    bool takeUntil(std::string& out, char a, char b, char c);

    TextWindow window_;
    std::string_view text_;   // what the window holds
    std::size_t pos_ = 0;
    std::size_t dropped_ = 0;       // bytes of the text let go of before the window
    std::size_t recordStart_ = 0;   // in the whole text
    bool tooLarge_ = false;       // the current record passed a bound: nothing more is kept
    std::string passedOver_;      // where the fields past the bound go, empty
    long line_ = 1;
    char delimiter_ = ',';
    bool fileHasLf_;
};

}  // namespace exchange

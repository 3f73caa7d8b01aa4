// Splitting CSV text into records of fields (RFC 4180, read leniently): quoted fields with
// doubled quotes and line breaks, records ended by CRLF, LF or CR.
#pragma once

#include <cstddef>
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
    CsvRecords(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

    enum class Next { record, end, unclosedQuote };

    // Reads the next record into record. A line break inside a quoted field becomes "\n".
    // unclosedQuote: a quoted field runs to the end of the text; record.line tells where
    // its record began, and nothing is left to read.
    Next next(CsvRecord& record);

    // Passes over the rest of the current line (a "sep=;" line, say).
    void skipLine();

private:
    bool quotedField(std::string& out);
    void unquotedRun(std::string& out);
    void lineBreak();

    std::string_view text_;
    std::size_t pos_ = 0;
    long line_ = 1;
    char delimiter_;
};

}  // namespace exchange

/*
 * Splits delimited text into records while holding only a window of it. next() reads one field at
 * a time: quotedField() takes what stands in quotes, unquotedRun() the rest, and both copy through
 * takeUntil(), which refills the window through more(). pos_ is an index into the window and
 * dropped_ + pos_ the place in the whole text, so whatever shifts the window has to adjust both
 * and renew text_. Any call that may refill can therefore change pos_ and text_.
 */
#include "exchange/csvrecords.h"

#include "exchange/readlimits.h"
#include "exchange/textscan.h"

#include <algorithm>
#include <array>

namespace exchange {

bool CsvRecord::blank() const
{
    // Only the first size fields count; later ones may still hold text of an earlier, longer
    // record.
    return std::all_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(size),
                       [](const std::string& f) { return f.empty(); });
}

std::string_view trimmedField(std::string_view field)
{
    const std::size_t start = field.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    return field.substr(start, field.find_last_not_of(" \t") - start + 1);
}

char chooseCsvDelimiter(std::string_view text)
{
    constexpr std::array<char, 3> candidates = {',', ';', '\t'};
    std::array<std::size_t, 3> counts{};
    bool quoted = false;
    bool seenText = false;
    for (char c : text) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            // Line breaks before any text are passed over, so in "\n\na;b" the third line is the
            // one counted.
            if (seenText)
                break;
            continue;
        } else if (!quoted) {
            for (std::size_t i = 0; i < candidates.size(); ++i)
                counts[i] += c == candidates[i];
        }
        seenText = true;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    return candidates[best];
}

// A record past the bound is read past, so the window takes two of them and more.
constexpr std::size_t windowBytes = 2 * limits::lineBytes + (std::size_t{4} << 20);

CsvRecords::CsvRecords(TextSource& source, bool fileHasLf, long firstLine)
    : window_(source, windowBytes), line_(firstLine), fileHasLf_(fileHasLf)
{
    // The header row, as far as a header may go.
    std::size_t looked = 0;
    while (findAnyOf(text_, "\r\n", looked) == std::string_view::npos && text_.size() < limits::lineBytes) {
        looked = text_.size();
        if (!more())
            return;
    }
}

bool CsvRecords::more()
{
    if (window_.full()) {
        const std::size_t shift = window_.dropBefore(pos_);
        // pos_ loses what dropped_ gains: the place in the whole text stays the same, and
        // recordStart_ stays right.
        pos_ -= shift;
        dropped_ += shift;
    }
    if (!window_.more())
        return false;
    text_ = window_.text();
    return true;
}

bool CsvRecords::takeUntil(std::string& out, char a, char b, char c)
{
    for (;;) {
        const std::size_t stop = findAnyOf(text_, pos_, a, b, c);
        if (stop != std::string_view::npos) {
            take(out, pos_, stop);
            pos_ = stop;
            return true;
        }
        // All that is at hand is copied before the refill, since more() may let go of everything
        // before pos_.
        take(out, pos_, text_.size());
        pos_ = text_.size();
        if (!more())
            return false;
    }
}

void CsvRecords::lineBreak()
{
    // A CRLF may be split between two pieces; without the second byte it would count as two line
    // breaks.
    want(2);
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
        ++pos_;
    ++pos_;
    ++line_;
}

void CsvRecords::skipLine()
{
    std::string passedOver;
    if (takeUntil(passedOver, '\r', '\n', '\n'))
        lineBreak();
}

void CsvRecords::take(std::string& out, std::size_t from, std::size_t to)
{
    // Measured in the source from the record's start, so quotes and delimiters count too, not just
    // the bytes kept.
    if (dropped_ + to - recordStart_ > limits::lineBytes)
        tooLarge_ = true;
    if (!tooLarge_ && to > from)
        out.append(text_.data() + from, to - from);
}

// Reads from just after an opening quote up to and past its closing quote; false when the
// text ends first.
bool CsvRecords::quotedField(std::string& out)
{
    for (;;) {
        if (!takeUntil(out, '"', '\r', '\n'))
            return false;
        if (text_[pos_] != '"') {
            if (!tooLarge_)
                out += '\n';
            // want() may move pos_, so the byte after the quote is looked up only after it. For
            // a""b" the field becomes a"b.
            lineBreak();
        } else if (want(2), pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
            if (!tooLarge_)
                out += '"';
            pos_ += 2;
        } else {
            ++pos_;
            return true;
        }
    }
}

// Text up to the next delimiter or line break, taken as it stands (also what stray text
// after a closing quote becomes).
void CsvRecords::unquotedRun(std::string& out)
{
    for (;;) {
        if (!takeUntil(out, delimiter_, '\r', '\n') || text_[pos_] != '\r')
            return;
        // In a file of LF or CRLF lines, a lone CR is one that a program left inside a value.
        want(2);
        // A CR that ends the text or stands before LF is a line break; in "a\rb\n" it stays in the
        // value.
        if (!fileHasLf_ || pos_ + 1 >= text_.size() || text_[pos_ + 1] == '\n')
            return;
        take(out, pos_, pos_ + 1);
        ++pos_;
    }
}

CsvRecords::Next CsvRecords::next(CsvRecord& record)
{
    record.size = 0;
    record.line = line_;
    if (const std::size_t shift = window_.dropBefore(pos_); shift > 0) {
        text_ = window_.text();
        pos_ -= shift;
        dropped_ += shift;
    }
    // Text that ends in a line break gives no empty record after it, while an empty line gives a
    // record of one empty field.
    if (pos_ >= text_.size() && !more())
        return Next::end;
    recordStart_ = dropped_ + pos_;
    tooLarge_ = false;
    const auto ended = [&] { return tooLarge_ ? Next::tooLarge : Next::record; };
    for (;;) {
        // Tested before a field is begun, so a record of exactly csvFields fields still passes.
        if (record.size == limits::csvFields)
            tooLarge_ = true;
        std::string* field = &passedOver_;
        if (!tooLarge_) {
            if (record.size == record.fields.size())
                record.fields.emplace_back();
            // The pointer is taken after any growth of the vector, which could move the strings.
            field = &record.fields[record.size++];
            field->clear();
        }
        want(1);
        if (pos_ < text_.size() && text_[pos_] == '"') {
            ++pos_;
            if (!quotedField(*field))
                return Next::unclosedQuote;
        }
        // Also run after a closing quote: "ab"c gives abc.
        unquotedRun(*field);
        // The last record needs no line break; a delimiter at the very end still gives an empty
        // last field.
        if (pos_ >= text_.size())
            return ended();
        if (text_[pos_] == delimiter_) {
            ++pos_;
            continue;
        }
        lineBreak();
        return ended();
    }
}

}  // namespace exchange

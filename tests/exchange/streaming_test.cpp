// A file handed to the readers in pieces reads exactly as the same file given whole:
// every card, problem and warning, with the same line numbers, wherever the pieces end.
#include "exchange/csvreader.h"
#include "exchange/readlimits.h"
#include "exchange/vcardreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace exchange;

// Hands text over in pieces of the given size (the last one shorter).
class PieceSource : public TextSource {
public:
    // Only a view of the text is kept, so the text must live as long as the source. A piece of 0
    // would look like the end of the text at the first read.
    PieceSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
    std::size_t read(char* to, std::size_t most) override
    {
        // The smallest of three bounds: the room the reader offers, the size of a piece, and what
        // is left. At the end nothing is left and 0 is returned, which tells the reader to stop.
        const std::size_t n = std::min({most, piece_, text_.size() - at_});
        std::memcpy(to, text_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string_view text_;
    std::size_t piece_;
    // It grows by no more than what is left, so it does not pass the size of the text and the
    // subtraction in read() cannot wrap round.
    std::size_t at_ = 0;
};

// Everything a reading gave, as one text to compare.
std::string shown(const ReadResult& r)
{
    // A field of the result that is not written here is not compared by these tests, so a new one
    // has to be added. Warnings, problems and cards stand in separate blocks, and within each
    // block the order counts.
    std::ostringstream out;
    for (const auto& w : r.warnings)
        out << "warning: " << w << "\n";
    for (const auto& p : r.problems)
        out << "problem " << p.line << ": " << p.message << "\n";
    for (const auto& c : r.contacts) {
        out << "card " << c.line << " [" << c.wholeName << "]";
        for (const auto& t : c.texts)
            out << " |" << t;
        for (const auto& e : c.entries)
            out << " {" << e.kind << " " << e.number << " " << e.description << " " << e.labelled << " "
                << e.preference << "}";
        for (const auto& x : c.extras)
            out << " <" << x << ">";
        // A card's own warnings are shown with the card, so one that lands on the wrong card is
        // noticed.
        for (const auto& w : c.warnings)
            out << " !" << w;
        out << "\n";
    }
    return out.str();
}

enum class Format { vcard, csv };

// text as the import streams it: without a UTF-8 byte-order mark, the facts from a
// first reading in pieces.
std::string streamed(Format format, std::string_view text, std::size_t piece, const ReadOptions& options = {})
{
    // The mark is taken off before both the probe and the reader see the text. The whole-text
    // readers are given it and deal with it themselves, so a text that begins with a mark also
    // checks that both ways agree.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The text is gone through twice, since the encoding and the kind of line ends cannot be known
    // for sure from the first piece. The probe must have seen all of it before facts() is asked.
    FactsProbe probe;
    // substr cuts the last piece to what is left. An empty text feeds nothing, and the facts are
    // then those of an empty file.
    for (std::size_t at = 0; at < text.size(); at += piece)
        probe.feed(text.substr(at, piece));
    const StreamFacts facts = probe.facts();
    // The source starts again at the beginning of the text, whatever the probe has been fed.
    PieceSource source(text, piece);
    ReadResult result;
    // The sink fills result while the reader runs, so result is looked at after the reader has
    // returned.
    ResultSink sink(result);
    if (format == Format::vcard)
        readVCards(source, facts, sink, options);
    else
        readCsv(source, facts, sink, options);
    return shown(result);
}

void expectSameInPieces(Format format, const std::string& text, const std::string& name,
                        const ReadOptions& options = {})
{
    SCOPED_TRACE(name);
    // The reading of the whole text is the measure. These tests say that both ways agree, not that
    // either is right.
    const std::string whole = shown(format == Format::vcard ? readVCards(text, options) : readCsv(text, options));
    // Pieces of one byte part every CR LF, doubled quote and multi-byte character; the other small
    // sizes part them at changing places. The largest takes a small text in one piece.
    for (const std::size_t piece : {1, 2, 3, 5, 64, 4093, 1 << 20})
        EXPECT_EQ(streamed(format, text, piece, options), whole) << "pieces of " << piece;
}

std::string fileBytes(const std::filesystem::path& path)
{
    // Binary mode keeps CR LF as it is on every platform; the line ends are part of what is
    // tested.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(Streaming, EveryVCardTestFileReadsTheSameInPieces)
{
    // A new .vcf file in the directory is tested without a change here. If the directory is
    // missing, the iterator throws and the test fails instead of passing with no files.
    for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(TESTDATA_DIR) / "vcard"))
        if (item.path().extension() == ".vcf")
            expectSameInPieces(Format::vcard, fileBytes(item.path()), item.path().filename().string());
}

TEST(Streaming, VCardLineEndsFoldsAndEncodingsReadTheSameInPieces)
{
    // In each case something reaches over a line end or depends on later text: a fold or soft
    // break is known from the line that follows, a nested card from its own END, and a run of
    // base64 from the empty line after it. The Shift_JIS bytes need the encoding settled before
    // the first name is given out.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CRLF, folded, QP soft break",
         "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Ann\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=\r\ntwo=0D=0A"
         "three\r\nADR:;;Long\r\n  Street 1;Town\r\nTEL;CELL:555\r\nEND:VCARD\r\n"},
        {"LF lines, a lone CR in a value, CR CR LF",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Berg\nNOTE:a\rb\nTEL:1\r\r\nEND:VCARD\n"},
        {"CR lines only", "BEGIN:VCARD\rVERSION:3.0\rN:Ek;Bo\rTEL:2\rEND:VCARD\r"},
        {"comment, backslash continuation, nested card",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Out;Er\r\n# a comment\r\nADR:;;Road 1\\\r\nFloor 2;Town\r\nBEGIN:VCARD\r\n"
         "VERSION:3.0\r\nN:In;Ner\r\nTEL:3\r\nEND:VCARD\r\nTEL:4\r\nEND:VCARD\r\n"},
        {"base64 run of 2.1", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:P;Q\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\nAAAA\r\nBBBB\r\n"
                              "\r\nTEL:5\r\nEND:VCARD\r\n"},
        {"not UTF-8 (Shift_JIS), no END",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\x93\xfa\x96\x7b;\x91\xbe\x98\x59\r\nNOTE:\x82\xa0\x82\xa2\x82\xa4\r\nTEL:6\r\n"},
        {"no card at all", "just text\r\n"},
        {"empty", ""},
    };
    for (const auto& [name, text] : cases)
        expectSameInPieces(Format::vcard, text, name);
}

TEST(Streaming, CsvRecordsReadTheSameInPieces)
{
    const std::string header = "First Name,Surname,Notes,Mobile Phone\r\n";
    // A quote that ends one piece may close its field or be the first half of a doubled quote,
    // which the next piece decides. An open quote at the end must give the same problem at the
    // same line, and files without records must agree in their problems too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"quotes over lines, doubled quotes, lone CR",
         "\xEF\xBB\xBF" + header + "Ann,Berg,\"a\r\n\r\nb \"\"c\"\"\",555\r\nBo,Ek,x\ry,556\r\n\"Cy\"d,,,\r\n"},
        {"LF lines", "First Name;Surname\nAnn;Berg\nBo;Ek\n"},
        {"sep line", "sep=\t\nFirst Name\tSurname\nAnn\tBerg\n"},
        {"quote open at the end", header + "Ann,Berg,\"never closed\r\nmore\r\n"},
        {"header only", header},
        {"no known column", "Foo,Bar\r\n1,2\r\n"},
        {"empty", ""},
    };
    for (const auto& [name, text] : cases)
        expectSameInPieces(Format::csv, text, name);
    ReadOptions map;
    // The map has to exist before parseColumnMap is called, as it is filled through *map.columns.
    map.columns = ColumnMap{};
    std::string error;
    ASSERT_TRUE(parseColumnMap("first,surname,,tel", *map.columns, error)) << error;
    expectSameInPieces(Format::csv, "Ann,Berg,x,555\r\nBo,Ek,y,556\r\n", "headerless with a column map", map);
}

// Files larger than what the readers hold at once, with a line past the bound among the
// cards: the window lets go of what was read, and reading goes on after the long line.
TEST(Streaming, LargeFilesWithALineTooLongReadTheSameInPieces)
{
    std::string vcf, csv = "First Name,Surname,Notes,Mobile Phone\r\n";
    // The notes run from 0 to 299 characters, so the cards differ in length and the ends of the
    // pieces fall at ever other places in them.
    for (int i = 0; i < 12000; ++i) {
        vcf += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Surname" + std::to_string(i) + ";Given\r\nNOTE:" +
               std::string(static_cast<std::size_t>(i % 300), 'n') + "\r\nTEL:" + std::to_string(100000 + i) +
               "\r\nEND:VCARD\r\n";
        // The quoted note holds a line break, so each of these records takes two lines and a slip
        // in the line count would show in the cards after it.
        csv += "Given,Surname" + std::to_string(i) + ",\"" + std::string(static_cast<std::size_t>(i % 300), 'n') +
               "\r\nx\"," + std::to_string(100000 + i) + "\r\n";
        // The long line comes after card 6000, with thousands of cards before and after it. Those
        // after it show that reading goes on with the right line numbers.
        if (i == 6000) {
            vcf += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Long;Line\r\nNOTE:" + std::string(limits::lineBytes + 10, 'x') +
                   "\r\nTEL:1\r\nEND:VCARD\r\n";
            csv += "Long,Line,\"" + std::string(limits::lineBytes + 10, 'x') + "\",1\r\n";
        }
    }
    // The pairs hold pointers, so the two large texts are not copied into the list.
    for (const auto& [format, text] : {std::pair{Format::vcard, &vcf}, std::pair{Format::csv, &csv}}) {
        SCOPED_TRACE(format == Format::vcard ? "vCard" : "CSV");
        const std::string whole = shown(format == Format::vcard ? readVCards(*text) : readCsv(*text));
        // This makes sure that the bound was really passed. If it were raised, both readings could
        // agree without the long line being refused at all.
        EXPECT_NE(whole.find("16 MiB"), std::string::npos);
        // 65521 is a prime, so the ends of its pieces do not keep step with a buffer whose size is
        // a power of two; 1 << 20 is itself such a power.
        for (const std::size_t piece : {65521, 1 << 20})
            EXPECT_EQ(streamed(format, *text, piece), whole) << "pieces of " << piece;
    }
}

}  // namespace

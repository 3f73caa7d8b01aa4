// The import's report for people, for the table tool and the main window alike: one
// summary line, then what became of the cards, grouped by card, each named by its card
// number and name, or by file and line when it did not go in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

struct ImportSummary;

// The details, written to out as the cards are decided, so that a long import holds no
// more of them than one batch's.
class ImportReport {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    explicit ImportReport(std::ostream& out) : out_(out) {}

    // Something about a file as a whole: its encoding, columns passed over; and a line
    // that names its file itself (that it could not be read).
    void fileNote(const std::string& file, const std::string& text);
    void note(const std::string& line) { fileNote({}, line); }
    // What had to change in a card read at file:line; its place in the report, for the
    // calls below, or none when there was nothing to say.
    std::size_t card(const std::string& file, long line, const std::string& name, std::vector<std::string> notes);
    // The card number the card at place went in under (or would, on a dry run).
    void numbered(std::size_t place, std::int32_t cardNo);
    // The card did not go in, and why (empty when its notes say); place none when
    // nothing was said of it before.
    void refused(std::size_t place, const std::string& file, long line, const std::string& name, const std::string& why);

    // Writes out what has been said so far, every card of it decided (written, refused
    // or dropped), in the order the files and their cards were read; places given
    // before are void after it.
    void writeOut();
    std::size_t pending() const { return items_.size(); }

private:
    struct Item {
        std::string file;
        long line = 0;            // 0: a note about the file
        std::string name;
        std::int32_t cardNo = 0;  // 0: not written
        bool refused = false;
        std::vector<std::string> notes;
    };
    std::ostream& out_;
    std::vector<Item> items_;
    std::unordered_map<std::string, std::size_t> fileRank_;   // the order the files came in
};

// The summary line of an import that ran to its end: cards in, values moved to Notes,
// lines passed over, cards refused, files that could not be read.
std::string importSummaryLine(const ImportSummary& summary, bool dryRun, const std::string& cardsPath);

// The report whole: the summary line, then the details.
std::string importReportText(const std::string& summaryLine, const std::string& details);

#include "mainwin/columnstep.h"

#include "exchange/csvreader.h"
#include "transfer/filescan.h"
#include "transfer/inputfile.h"
#include "winkit/dialog.h"
#include "winkit/listbox.h"
#include "winkit/platform.h"

#include <QComboBox>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

enum : int { idFile = 101, idRows = 102, idColumns = 103, idField = 104 };

constexpr std::size_t shownRows = 6;
constexpr std::size_t shownCell = 24;   // characters of a cell shown in the column list
const char* const passedOver = "(passed over)";

// A cell as one line, cut at a character for the list.
std::string shortCell(std::string_view cell)
{
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(cell[i]);
        if ((c & 0xC0) != 0x80 && ++characters > shownCell)
            return out + "...";
        out += c == '\n' || c == '\r' || c == '\t' ? ' ' : cell[i];
    }
    return out;
}

// What a column most likely gives, from the cells shown: an address with '@' is e-mail,
// a run of digits with the marks of a number is a telephone; the rest is for the user.
std::string guessedWord(const exchange::CsvPreview& preview, std::size_t column)
{
    long mail = 0, phone = 0, other = 0;
    for (const auto& row : preview.rows) {
        if (column >= row.size() || row[column].empty())
            continue;
        const std::string& cell = row[column];
        const long digits = std::count_if(cell.begin(), cell.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (cell.find('@') != std::string::npos && cell.find(' ') == std::string::npos)
            ++mail;
        else if (digits >= 5 && cell.find_first_not_of("0123456789 +-()./") == std::string::npos)
            ++phone;
        else
            ++other;
    }
    // The first row may be a header of names nobody knows: it does not outvote the rest.
    if (mail > 0 && mail >= other)
        return "email";
    if (phone > 0 && phone >= other)
        return "tel";
    return "";
}

// The beginning of a file, enough for its first rows: whole lines, so that no character
// is cut and the encoding is told as for the whole file.
bool readHead(const std::string& path, std::string& head)
{
    constexpr std::size_t headBytes = 64 * 1024;
    InputFile input;
    std::string error;
    if (input.start(path, error) != InputFile::Outcome::read)
        return false;
    if (input.whole()) {
        head = std::string(input.bytes().substr(0, headBytes));
    } else {
        head.resize(headBytes);
        std::size_t got = 0;
        while (got < headBytes) {
            const std::size_t n = input.readAt(static_cast<long long>(got), head.data() + got, headBytes - got);
            if (n == 0)
                break;
            got += n;
        }
        head.resize(got);
        if (input.failure(error) != InputFile::Outcome::read)
            return false;
    }
    const long long total = input.whole() ? static_cast<long long>(input.bytes().size()) : input.size();
    if (static_cast<long long>(head.size()) < total)
        if (const std::size_t lastBreak = head.find_last_of('\n'); lastBreak != std::string::npos)
            head.resize(lastBreak + 1);
    return true;
}

class ColumnStep {
public:
    ColumnStep(QWidget* owner, const std::string& file, const exchange::CsvPreview& preview)
        : dialog_(owner, "COLUMNS_DLG"), preview_(preview), words_(preview.columns)
    {
        for (std::size_t i = 0; i < words_.size(); ++i)
            words_[i] = guessedWord(preview, i);
        dialog_.setControlText(idFile, file + ": Ringlore does not know its columns. Say which field each column "
                                              "gives; a column passed over is not read.");
        if (wk::ListBox* rows = dialog_.listBox(idRows))
            for (const auto& row : preview.rows) {
                std::string line;
                for (std::size_t i = 0; i < row.size(); ++i)
                    line += (i ? " | " : "") + shortCell(row[i]);
                rows->addString(line);
            }
        if (auto* fields = dialog_.controlAs<QComboBox>(idField)) {
            fields->addItem(QString::fromUtf8(passedOver));
            for (const exchange::ColumnName& name : exchange::columnNames())
                fields->addItem(QString::fromUtf8(name.label.data(), static_cast<int>(name.label.size())));
        }
        if (wk::ListBox* columns = dialog_.listBox(idColumns)) {
            for (std::size_t i = 0; i < words_.size(); ++i)
                columns->addString(columnLine(i));
            columns->setSelIndex(0);
        }
        showField(0);
        dialog_.onNotify(idColumns, [this](wk::Notification n) {
            if (n == wk::Notification::selChange)
                showField(dialog_.selectedIndex(idColumns));
        });
        dialog_.onNotify(idField, [this](wk::Notification n) {
            if (n == wk::Notification::selChange)
                takeField();
        });
        dialog_.onCommand(wk::idOk, [this] { finish(); });
    }

    // The map, once the user has said which column is which; nothing when cancelled.
    std::optional<exchange::ColumnMap> run()
    {
        if (dialog_.execute() != wk::idOk)
            return std::nullopt;
        return map_;
    }

private:
    static std::string labelOf(const std::string& word)
    {
        for (const exchange::ColumnName& name : exchange::columnNames())
            if (name.word == word)
                return std::string(name.label);
        return passedOver;
    }

    // "Column 2: Surname  (Name / Smith)": its field and its first cells.
    std::string columnLine(std::size_t column) const
    {
        std::string cells;
        for (std::size_t r = 0; r < preview_.rows.size() && r < 2; ++r)
            if (column < preview_.rows[r].size() && !preview_.rows[r][column].empty())
                cells += (cells.empty() ? "" : " / ") + shortCell(preview_.rows[r][column]);
        return "Column " + std::to_string(column + 1) + ": " + labelOf(words_[column])
               + (cells.empty() ? "" : "  (" + cells + ")");
    }

    void showField(int column)
    {
        int index = 0;
        if (column >= 0 && static_cast<std::size_t>(column) < words_.size()) {
            const auto names = exchange::columnNames();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i].word == words_[static_cast<std::size_t>(column)])
                    index = static_cast<int>(i) + 1;
        }
        dialog_.setSelectedIndex(idField, index);
    }

    void takeField()
    {
        const int column = dialog_.selectedIndex(idColumns);
        const int field = dialog_.selectedIndex(idField);
        if (column < 0 || static_cast<std::size_t>(column) >= words_.size() || field < 0)
            return;
        const auto names = exchange::columnNames();
        words_[static_cast<std::size_t>(column)] =
            field == 0 ? std::string() : std::string(names[static_cast<std::size_t>(field) - 1].word);
        wk::ListBox* columns = dialog_.listBox(idColumns);
        columns->deleteString(column);
        columns->insertString(columnLine(static_cast<std::size_t>(column)), column);
        columns->setSelIndex(column);
    }

    // The words become a map as the tool's --columns reads them; a map that gives no
    // field keeps the dialog open.
    void finish()
    {
        std::string text;
        for (std::size_t i = 0; i < words_.size(); ++i)
            text += (i ? "," : "") + words_[i];
        exchange::ColumnMap map;
        std::string error;
        if (!exchange::parseColumnMap(text, map, error)) {
            wk::messageBox(&dialog_, "Choose the field of at least one column.", "Columns of a CSV File",
                           wk::Buttons::ok, wk::Icon::exclamation);
            return;
        }
        map_ = std::move(map);
        dialog_.closeWith(wk::idOk);
    }

    wk::Dialog dialog_;
    const exchange::CsvPreview& preview_;
    std::vector<std::string> words_;   // by column: a word of the map, "" passed over
    exchange::ColumnMap map_;
};

}  // namespace

bool chooseCsvColumns(QWidget* owner, const std::vector<std::string>& files,
                      std::vector<exchange::ReadOptions>& options)
{
    options.assign(files.size(), exchange::ReadOptions{});
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string head;
        if (!readHead(files[i], head))
            continue;   // left to the import, which reports it
        FileScan scan;
        scanBytes(head, scan);
        if (scan.vcard)
            continue;
        const exchange::CsvPreview preview = exchange::previewCsv(head, shownRows);
        if (preview.headerKnown || preview.rows.empty())
            continue;
        std::optional<exchange::ColumnMap> map = ColumnStep(owner, files[i], preview).run();
        if (!map)
            return false;
        options[i].columns = std::move(map);
    }
    return true;
}

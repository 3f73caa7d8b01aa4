// ringlore-tables: makes, fills and checks Ringlore's tables, imports cards into them and
// exports them. Argument handling only;
// the work is done by the library functions of tools/tables.
#include "exchange/columnmap.h"
#include "exchange/encodingchoice.h"
#include "store/cards/tablepath.h"
#include "tools/tables/check.h"
#include "tools/tables/create.h"
#include "transfer/export.h"
#include "tools/tables/fill.h"
#include "transfer/import.h"
#include "transfer/outputfile.h"
#include "transfer/report.h"
#include "tools/tables/index.h"
#include "transfer/tablebulk.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <initializer_list>
#include <sstream>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef RINGLORE_VERSION
// Used when the build does not define the version, so that --version still has something to print.
#define RINGLORE_VERSION "unknown"
#endif

namespace {

// The help texts below state these numbers and scripts may test them, so a change here has to be
// made there too.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr int exitPartial = 3;   // an import stopped after some of its cards went in

const char* const toolHelp =
    "Usage: ringlore-tables COMMAND ARGUMENTS...\n"
    "Makes, fills and checks the tables of Ringlore, imports cards into them from vCard\n"
    "and CSV files and exports them to such files: a cards table and the telephone\n"
    "table TEL.DB in the same directory (shared by every cards table there).\n"
    "\n"
    "Commands:\n"
    "  create PATH             make an empty cards table at PATH, and TEL.DB beside it\n"
    "  fill PATH N [--seed S]  add N sample cards with their telephone entries\n"
    "  check PATH              report rows that break the tables' rules\n"
    "  import PATH FILE...     add the cards of vCard or CSV files\n"
    "  export PATH             write every card as vCards or CSV\n"
    "  index PATH              add the index by card to a TEL.DB made without it\n"
    "\n"
    "PATH may name a card file on a PostgreSQL server instead: a libpq connection URI,\n"
    "postgresql://HOST/DATABASE?table=NAME (table= is Ringlore's own: the cards table,\n"
    "cards when not given; the telephone table beside it is NAME_tel, or tel). A password\n"
    "is refused there: give it in ~/.pgpass, PGPASSFILE, a service file or PGPASSWORD.\n"
    "\n"
    "'ringlore-tables COMMAND --help' tells more about a command;\n"
    "'ringlore-tables --version' prints the version.\n"
    "Exit status: 0 done, 1 failed (or check found problems), 2 wrong usage.\n";

const char* const createHelp =
    "Usage: ringlore-tables create PATH\n"
    "Makes an empty cards table at PATH and, when there is none yet, an empty telephone\n"
    "table TEL.DB in the same directory. An existing TEL.DB is left as it is. Nothing\n"
    "that exists is ever overwritten: if PATH exists, nothing is done. On a server PATH\n"
    "(see 'ringlore-tables --help') both tables are made, with the index by card, or\n"
    "nothing when either exists.\n"
    "Exit status: 0 made, 1 failed, 2 wrong usage.\n";

const char* const fillHelp =
    "Usage: ringlore-tables fill PATH N [--seed S]\n"
    "Adds N plausible sample cards to the cards table at PATH, each with one to four\n"
    "telephone entries (exactly one of them the default) in TEL.DB beside it. Card\n"
    "numbers continue after the highest card there. The same seed S (a number, 1 when\n"
    "not given) always gives the same cards. All cards go in at once, or none do.\n"
    "Exit status: 0 added, 1 failed, 2 wrong usage.\n";

const char* const checkHelp =
    "Usage: ringlore-tables check PATH\n"
    "Reports the rows of the cards table at PATH and of TEL.DB beside it that break the\n"
    "tables' rules, naming row and field: values another program stored with the rules\n"
    "switched off (a key that is no whole number of its field's size, text that is not\n"
    "valid UTF-8, binary data, NUL and control characters, text longer than its field),\n"
    "telephone entries of no card in PATH (TEL.DB is shared by every cards table of its\n"
    "directory, so entries of another cards table there show up too), cards with entries\n"
    "but no default or several, cards whose Tel field is not the number of their default\n"
    "entry, and cards with a Tel but no entries. A card with no entries and an empty Tel\n"
    "is a contact kept without a number, and is accepted. Says too when TEL.DB lacks its\n"
    "index by card (see 'index'). Only reads, so tables that may only be read are\n"
    "checked too.\n"
    "Exit status: 0 no problems, 1 problems found or the tables could not be read,\n"
    "2 wrong usage.\n";

const char* const importHelp =
    "Usage: ringlore-tables import PATH FILE... [--dry-run] [--report FILE] [--encoding NAME]\n"
    "                              [--columns MAP]\n"
    "Adds the cards of each FILE to the cards table at PATH, with their telephone\n"
    "numbers and e-mail addresses in TEL.DB beside it. A FILE is a vCard file (versions\n"
    "2.1, 3.0 and 4.0, one or many cards, any character set they declare) or a CSV file\n"
    "with a header row (Ringlore's own, or the address-book exports of the common mail\n"
    "programs; comma, semicolon or tab); '-' reads standard input.\n"
    "A FILE must be a regular file of at most 512 MiB: a pipe or a device is refused (give\n"
    "'-' and send it to standard input). Each FILE is read through once before any of\n"
    "its cards is written; a file another program writes to by then stops the import with\n"
    "nothing of it written, and one written to later stops it part way (see below).\n"
    "Each card gets the next card number after the last card, and exactly one default\n"
    "entry: the one the file marks preferred, else its first telephone number, else its\n"
    "first e-mail address. A card with no first name takes its surname or its company\n"
    "there. Every card goes in whole or not at all, with its entries. Cards go in in\n"
    "batches of up to a second, each whole or not at all, so that other users can add\n"
    "and change cards meanwhile: a batch ends at once when Ringlore waits to write. A\n"
    "fault of a file found in the first reading (it changed, it cannot be read) comes\n"
    "before any of its cards is written. If the import stops part way (the tables cannot\n"
    "be written, another user holds the last card, the FILE changed while its cards were\n"
    "read, Ctrl-C or SIGTERM), the batches written stay, and it says which cards of each\n"
    "FILE went in, under which card numbers, and which did not.\n"
    "Nothing is left out unsaid: what has no field of its own goes into Notes as a\n"
    "labelled line (\"URL: ...\", \"Address (Work): ...\"), which export writes back as its\n"
    "property. A value longer than its field goes there whole in place of its field: a\n"
    "number or address too long for an entry, a company, a title, an address. Only what\n"
    "Notes cannot hold either is cut, and reported with its card. A line or card that\n"
    "cannot be read is passed over and reported. A contact with no number or address\n"
    "keeps its card.\n"
    "The report tells each card worth a word, named by its card number and name, or by\n"
    "file and line when it did not go in, and sums up in one line: cards in, values\n"
    "moved to Notes, lines passed over, cards refused. It goes to standard error, the\n"
    "cards as they are decided and the summary last; --report FILE writes it whole to\n"
    "FILE too, the summary first, under a temporary name until it is complete.\n"
    "--dry-run reads the files and the tables and reports what the import would do and\n"
    "refuse (entries left behind in TEL.DB under the next card numbers, another user\n"
    "holding the last card); it writes nothing and makes no lock file, so tables that may\n"
    "only be read can be tried too.\n"
    "A file without a byte-order mark is read as UTF-8 when it is; else its encoding\n"
    "(Shift_JIS, GB18030, Big5, EUC-KR, windows-1250 to 1258, ...) is detected, and the\n"
    "report says which was taken. --encoding NAME reads such files in NAME instead (any\n"
    "name iconv knows, e.g. Shift_JIS, GB18030, ISO-8859-2); a vCard value's own CHARSET\n"
    "still rules that value.\n"
    "--columns MAP says which column of a CSV file is which, for a file without a header\n"
    "row or with names not known: one name per column, in order, comma-separated, an\n"
    "empty one for a column to pass over (e.g. --columns first,surname,,email,tel). A first\n"
    "row whose number and address columns hold no digit and no '@' is taken for a header\n"
    "row and passed over. The names:\n";

// Apart from importHelp because exchange::columnMapHelp, the list of column names, goes between
// the two: importHelp ends with the words that introduce that list.
const char* const importExitHelp =
    "Exit status: 0 every card imported, 1 a card or file could not be imported or the\n"
    "tables could not be written (nothing was), 2 wrong usage, 3 stopped part way.\n";

const char* const exportHelp =
    "Usage: ringlore-tables export PATH [--format vcard4|vcard3|vcard21|csv] [--output FILE]\n"
    "Writes every card of the cards table at PATH with its telephone entries from TEL.DB\n"
    "beside it, in card-number order: as vCard 4.0 (the default), 3.0 or 2.1 (for older\n"
    "phones), the default entry marked preferred; or as CSV with a header row naming\n"
    "Ringlore's fields and four columns per entry (Tel N Kind, Description, Number,\n"
    "Default). Writes to standard output unless --output names a file. A new file, or\n"
    "a plain file of that name, is written under a temporary name beside it and takes\n"
    "its name only once complete, replacing the old file (keeping its permissions; other\n"
    "hard links to it keep the old contents); a failed export leaves the old file as it\n"
    "was. A symbolic link, a pipe or a device of that name is written through as the\n"
    "export goes: the file a link points to is emptied first and is left part-written\n"
    "when the export fails; a link to nothing is an error. A directory is refused.\n"
    "Only valid UTF-8 within the fields' widths is written: a row another program stored\n"
    "against the tables' rules is written mended (bad bytes as U+FFFD, control\n"
    "characters left out, text cut to its field), and a row whose key is no whole\n"
    "number of its field's size is left out; each such row is reported.\n"
    "Exit status: 0 written (rows may be mended), 1 failed or a row left out,\n"
    "2 wrong usage.\n";

const char* const indexHelp =
    "Usage: ringlore-tables index PATH\n"
    "Adds to TEL.DB beside the cards table at PATH its index by card number, which\n"
    "'create' makes with every new TEL.DB. Without it Ringlore reads the whole of TEL.DB\n"
    "to find the telephone entries of one card: slow on large tables, with the same\n"
    "results. Other users may keep working; their writes wait while the index is built\n"
    "(a few seconds for a million cards). A TEL.DB that has the index is left as it is.\n"
    "Exit status: 0 added or there already, 1 failed, 2 wrong usage.\n";

// Prints to standard error, so that standard output carries only what was asked for. It returns
// the exit status so that a command can end with "return usage(...)".
int usage(const std::string& message, const char* help)
{
    std::cerr << "ringlore-tables: " << message << "\n\n" << help;
    return exitUsage;
}

// For a command that was understood but could not be done: no help text follows, and the status is
// 1 instead of 2. The line break is added here, so error comes without one.
int failure(const std::string& error)
{
    std::cerr << "ringlore-tables: " << error << "\n";
    return exitFailure;
}

bool isHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

// Whole decimal number in [0, max]; nothing else.
bool parseNumber(const std::string& text, unsigned long long max, unsigned long long& value)
{
    // Needed because strtoull accepts more than digits: it skips leading blanks and takes a sign,
    // and "-1" would come back as a huge positive number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoull reports a number too large for its type through errno and does not clear errno on
    // success, so an old value would look like a failure. A number that fits the type but passes
    // max, such as 4294967296 with a max of 4294967295, is caught by the last comparison. value is
    // written even when the result is false, so callers use it only after true.
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value <= max;
}

// A command's arguments as operands and options; "--" ends the options, so that a path
// may begin with '-'. An option named in valued takes a value, "--name value" or
// "--name=value".
struct Option {
    // Kept with its dashes, as in "--seed". An option that takes no value keeps all that was
    // typed, so "--dry-run=yes" stays one name and is not recognised.
    std::string name;
    std::string value;
    bool missingValue = false;   // a valued option last on the line
};

// Operands and options are kept apart but each in the order given, so options may stand before,
// between or after the operands. The commands look at help before anything else, so it works
// beside wrong arguments.
struct Arguments {
    std::vector<std::string> operands;
    std::vector<Option> options;
    bool help = false;
};

Arguments split(int argc, char** argv, std::initializer_list<std::string_view> valued = {})
{
    Arguments a;
    bool optionsDone = false;
    // argv[0] is the tool and argv[1] the command, which run has already looked at.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is too short to be an option and becomes an operand, which is how import gets
        // its name for standard input. An empty argument is an operand as well.
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            a.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        if (isHelp(arg)) {
            a.help = true;
            continue;
        }
        Option option{arg, {}, false};
        for (std::string_view name : valued) {
            if (arg == name) {
                // The next argument is taken whatever it looks like, so in "--seed --help" the
                // second word is the seed's value and not a call for help. Only the end of the
                // line leaves the value missing.
                if (i + 1 < argc)
                    option.value = argv[++i];
                else
                    option.missingValue = true;
            } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
                // For "--seed=5" the name is 6 characters long, the '=' stands at index 6 and the
                // value begins at index 7. Without the test for '=' an argument like "--seedling"
                // would be taken for --seed. "--seed=" gives an empty value, and missingValue
                // stays false.
                option.name = name;
                option.value = arg.substr(name.size() + 1);
            }
        }
        // Repeated options are all kept. The commands go through them in order and overwrite, so
        // the last value given counts.
        a.options.push_back(std::move(option));
    }
    return a;
}

// For a command that takes no options: its help when asked, or the usage error for an
// option given; nothing when the command is to go on.
std::optional<int> helpOrUnknownOption(const Arguments& a, const std::string& command, const char* help)
{
    // Comes before the options, so that asking for help works on a line that also holds a wrong
    // option. The result is an optional because exit status 0 after printing help must differ from
    // having nothing to say.
    if (a.help) {
        std::cout << help;
        return exitOk;
    }
    if (!a.options.empty())
        return usage(command + ": unknown option " + a.options.front().name, help);
    return std::nullopt;
}

int runCreate(const Arguments& a)
{
    if (const auto done = helpOrUnknownOption(a, "create", createHelp))
        return *done;
    if (a.operands.size() != 1)
        return usage("create takes one PATH", createHelp);

    const std::string& path = a.operands[0];
    bool telExisted = false;
    std::string error;
    if (createTables(path, telExisted, error) != stOk)
        return failure(error);
    std::cout << "Created the cards table " << shownPath(path) << "\n";
    // createTables sets telExisted only for table files, never for a server path, so this message
    // always names a file.
    if (telExisted)
        std::cout << telTablePath(path) << " exists already: left as it is\n";
    else
        std::cout << "Created the telephone table " << shownPath(telPathFor(path)) << "\n";
    return exitOk;
}

int runFill(const Arguments& a)
{
    if (a.help) {
        std::cout << fillHelp;
        return exitOk;
    }
    // 64 bits wide because parseNumber writes that type. It is narrowed only after the check
    // against the largest unsigned, so the cast in the call of fillTables loses nothing.
    unsigned long long seed = 1;
    const Option* unknown = nullptr;
    for (const Option& option : a.options) {
        if (option.name != "--seed") {
            // Keeps the first unknown option and goes on, so a bad --seed is reported before an
            // unknown option even when it stands after it.
            unknown = unknown ? unknown : &option;
            continue;
        }
        if (option.missingValue)
            return usage("fill: --seed needs a number", fillHelp);
        if (!parseNumber(option.value, std::numeric_limits<unsigned>::max(), seed))
            return usage("fill: the seed must be a whole number from 0 to " +
                             std::to_string(std::numeric_limits<unsigned>::max()) + ", not '" + option.value + "'",
                         fillHelp);
    }
    if (unknown)
        return usage("fill: unknown option " + unknown->name, fillHelp);
    if (a.operands.size() != 2)
        return usage("fill takes a PATH and a number of cards N", fillHelp);

    const std::string& path = a.operands[0];
    unsigned long long count = 0;
    // The limit is that of a card number, which also makes the cast to long fit where long has 32
    // bits. Whether N more cards fit above the highest one present is known only to fillTables. N
    // may be 0.
    if (!parseNumber(a.operands[1], std::numeric_limits<std::int32_t>::max(), count))
        return usage("fill: N must be a whole number from 0 to " +
                         std::to_string(std::numeric_limits<std::int32_t>::max()) + ", not '" + a.operands[1] + "'",
                     fillHelp);

    std::string error;
    if (fillTables(path, static_cast<long>(count), static_cast<unsigned>(seed), error) != stOk)
        return failure(error);
    std::cout << "Added " << count << (count == 1 ? " card to " : " cards to ") << shownPath(path)
              << " and their telephone entries to " << shownPath(telPathFor(path)) << "\n";
    return exitOk;
}

int runCheck(const Arguments& a)
{
    if (const auto done = helpOrUnknownOption(a, "check", checkHelp))
        return *done;
    if (a.operands.size() != 1)
        return usage("check takes one PATH", checkHelp);

    const std::string& path = a.operands[0];
    CheckReport report;
    std::string error;
    // This status tells only whether the tables could be read. Rows that break the rules come back
    // in the report, so both cases exit with 1 but on different streams: this one on standard
    // error, the findings on standard output.
    if (checkTables(path, report, error) != stOk)
        return failure(error);
    for (const auto& problem : report.problems)
        std::cout << problem << "\n";
    // Advice is printed but not counted, so a table with advice alone is still said to have no
    // problems and exits with 0.
    for (const auto& line : report.advice)
        std::cout << line << "\n";
    std::cout << shownPath(path) << ": " << report.cards << (report.cards == 1 ? " card, " : " cards, ") << report.entries
              << (report.entries == 1 ? " telephone entry: " : " telephone entries: ");
    if (report.problems.empty())
        std::cout << "no problems\n";
    else
        std::cout << report.problems.size() << (report.problems.size() == 1 ? " problem\n" : " problems\n");
    return report.problems.empty() ? exitOk : exitFailure;
}

// Written by the signal handler and read by the import's callback. volatile sig_atomic_t is the
// type a handler may write without breaking the language's rules. 0 means no signal came;
// otherwise the number says later which one stopped the import.
volatile std::sig_atomic_t stopSignal = 0;

// Only stores the number, because very little may be done inside a handler: printing or taking
// memory there could meet the same work half done in the interrupted code.
extern "C" void noteStopSignal(int signal)
{
    stopSignal = signal;
}

// While it is installed, Ctrl-C or SIGTERM stops the import at its next card, so that it
// can say what went in; a second one ends the tool at once.
class StopOnSignal {
public:
    StopOnSignal()
    {
        struct sigaction action {};
        action.sa_handler = noteStopSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND puts the default action back as the handler is entered, which is what lets
        // a repeat of the same signal end the tool. The reset holds for that signal only; the
        // other one keeps its handler. As SA_RESTART is not set, a blocking system call may return
        // early with EINTR.
        action.sa_flags = SA_RESETHAND;
        // The earlier actions are saved here for the destructor.
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    // Puts back what was in force before, also when an exception leaves the import. stopSignal is
    // not cleared, since runImport reads it after this object is gone.
    ~StopOnSignal()
    {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    // A copy would restore the saved actions a second time, possibly over handlers installed
    // since.
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    struct sigaction oldInt_ {}, oldTerm_ {};
};

// The import's details as they come: to standard error, and kept for --report.
class TeeToStderr : public std::streambuf {
public:
    // kept may be null, and then the text goes to standard error only. Otherwise the string must
    // outlive this buffer.
    explicit TeeToStderr(std::string* kept) : kept_(kept) {}

protected:
    // This buffer sets up no put area, so a single character written to the stream arrives here
    // and takes the same way as longer text. An eof argument carries no character to write;
    // not_eof turns it into a value that does not read as failure.
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    // Reports all n characters as written whatever became of them on standard error. The stream
    // above thus stays good, and the kept text stays whole even when standard error is closed.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::cerr.write(s, n);
        if (kept_)
            kept_->append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    std::string* kept_;
};

int runImport(const Arguments& a)
{
    if (a.help) {
        std::cout << importHelp << exchange::columnMapHelp << importExitHelp;
        return exitOk;
    }
    // Joined once and held here, because usage takes a plain pointer and the string behind it has
    // to live through the call.
    const std::string help = std::string(importHelp) + exchange::columnMapHelp + importExitHelp;
    bool dryRun = false;
    std::string reportPath;
    exchange::ReadOptions options;
    for (const Option& option : a.options) {
        // Tested ahead of the names, so the branches below can use value without asking again.
        // split sets missingValue only for options that take a value, so --dry-run and unknown
        // options pass.
        if (option.missingValue)
            return usage("import: " + option.name + " needs a value", help.c_str());
        if (option.name == "--dry-run") {
            dryRun = true;
        } else if (option.name == "--report") {
            // "--report=" brings an empty value without missingValue. It must be refused here,
            // since an empty reportPath means further down that no report was asked for.
            if (option.value.empty())
                return usage("import: --report needs a file name", help.c_str());
            reportPath = option.value;
        } else if (option.name == "--encoding") {
            // Checked while the arguments are read, so a wrong name ends as wrong usage before a
            // table or file is opened.
            if (!exchange::isKnownEncoding(option.value))
                return usage("import: the encoding '" + option.value + "' is not known", help.c_str());
            options.encoding = option.value;
        } else if (option.name == "--columns") {
            // Parsed into a map of its own and moved into the options only when the whole text was
            // understood.
            exchange::ColumnMap map;
            std::string why;
            if (!exchange::parseColumnMap(option.value, map, why))
                return usage("import: --columns: " + why, help.c_str());
            options.columns = std::move(map);
        } else {
            return usage("import: unknown option " + option.name, help.c_str());
        }
    }
    // The first operand is the table and all others are files, so at least two are needed.
    if (a.operands.size() < 2)
        return usage("import takes a PATH and at least one FILE", importHelp);

    const std::string& path = a.operands[0];
    const std::vector<std::string> files(a.operands.begin() + 1, a.operands.end());
    ImportSummary summary;
    std::string kept;
    // The details are kept in memory only when a report file will want them.
    TeeToStderr tee(reportPath.empty() ? nullptr : &kept);
    std::ostream details(&tee);
    std::string error;
    Retcode rc = stOk;
    {
        // Lives only in this block, so the handlers are in place just while importFiles runs.
        // Afterwards Ctrl-C has its earlier effect again, also while the report is written.
        const StopOnSignal stop;
        // The callback answers whether to go on: true until a signal has been noted. The two
        // numbers it is given are not used.
        rc = importFiles(path, files, dryRun, details, summary, error,
                         [](std::int64_t, std::int64_t) { return stopSignal == 0; }, options);
    }
    // A cancelled import becomes a failure here whatever status came back, so the branches below
    // need to test rc alone. The particular code is not shown; the user sees the text set here.
    // Only two signals are caught, so what is not SIGINT was SIGTERM.
    if (summary.cancelled) {
        error = std::string(stopSignal == SIGINT ? "interrupted (Ctrl-C)" : "stopped by SIGTERM");
        rc = stIoError;
    }
    std::string summaryLine;
    int status = exitOk;
    // There are three endings. A failure with nothing written, or in a dry run, exits with 1; a
    // failure after, say, 250 written cards exits with 3 and lists what went in; a run to the end
    // exits with 0 or 1. A dry run thus never says that an import stopped part way.
    if (rc != stOk && (dryRun || summary.written == 0)) {
        summaryLine = error + (dryRun ? "" : "; nothing was imported");
        status = exitFailure;
    } else if (rc != stOk) {
        std::ostringstream wentIn;
        reportWhatWentIn(files, summary, wentIn);
        summaryLine = error + "; the import stopped part way, after " + std::to_string(summary.written)
                      + (summary.written == 1 ? " card" : " cards") + " went in:\n" + wentIn.str();
        // The summary is printed with a line break of its own, so the one ending the list is taken
        // off to avoid an empty line.
        if (summaryLine.ends_with('\n'))
            summaryLine.pop_back();
        status = exitPartial;
    } else {
        summaryLine = importSummaryLine(summary, dryRun, shownPath(path));
        // One refused card or unreadable file is enough for status 1, even though the rest went
        // in.
        status = summary.notImported == 0 && summary.unreadableFiles == 0 ? exitOk : exitFailure;
    }
    // The terminal had the details as they came; what went wrong is the tool's own words.
    std::cerr << (rc != stOk ? "ringlore-tables: " : "") << summaryLine << "\n";
    // Written last because the report begins with the summary, which is known only now; the
    // details were kept for this.
    if (!reportPath.empty()) {
        OutputFile file;
        std::string text = importReportText(summaryLine, kept);
        std::string why;
        // Each step runs only if the one before succeeded, and why then holds the reason of the
        // step that failed.
        if (!file.open(reportPath, why) || !file.write(text, why) || !file.finish(why)) {
            std::cerr << "ringlore-tables: the report could not be written: " << why << "\n";
            // A report that could not be written turns success into failure, but it does not cover
            // up a status of 1 or 3 from the import itself.
            return status == exitOk ? exitFailure : status;
        }
    }
    return status;
}

int runExport(const Arguments& a)
{
    if (a.help) {
        std::cout << exportHelp;
        return exitOk;
    }
    ExportFormat format = ExportFormat::vcard4;
    // Stays empty for standard output. That is why an empty name given with --output is refused
    // below: it would otherwise send the export to the terminal unasked.
    std::string output;
    for (const Option& option : a.options) {
        if (option.name == "--format") {
            if (option.missingValue)
                return usage("export: --format needs a value", exportHelp);
            if (option.value == "vcard4")
                format = ExportFormat::vcard4;
            else if (option.value == "vcard3")
                format = ExportFormat::vcard3;
            else if (option.value == "vcard21")
                format = ExportFormat::vcard21;
            else if (option.value == "csv")
                format = ExportFormat::csv;
            else
                return usage("export: unknown format '" + option.value + "'", exportHelp);
        } else if (option.name == "--output") {
            if (option.missingValue || option.value.empty())
                return usage("export: --output needs a file name", exportHelp);
            output = option.value;
        } else {
            return usage("export: unknown option " + option.name, exportHelp);
        }
    }
    const std::vector<std::string>& operands = a.operands;
    if (operands.size() != 1)
        return usage("export takes one PATH", exportHelp);

    ExportSummary summary;
    std::string error;
    // Nothing has been opened before this call, so every usage error above leaves the tables and
    // the output file alone.
    if (exportTables(operands[0], format, output, summary, error) != stOk)
        return failure(error);
    // The notes and the summary go to standard error because the cards themselves may be on
    // standard output, where a message would end up in the middle of the exported data.
    for (const auto& note : summary.notes)
        std::cerr << note << "\n";
    std::cerr << "Exported " << summary.cards << (summary.cards == 1 ? " card" : " cards") << " with "
              << summary.entries << (summary.entries == 1 ? " telephone entry" : " telephone entries") << " to "
              << (output.empty() ? std::string("standard output") : output);
    if (summary.mended > 0)
        std::cerr << "; " << summary.mended << (summary.mended == 1 ? " row" : " rows") << " mended";
    if (summary.leftOut > 0)
        std::cerr << "; " << summary.leftOut << (summary.leftOut == 1 ? " row" : " rows") << " left out";
    std::cerr << "\n";
    // Mended rows are still in the output and leave the status at 0. A row left out is missing
    // from it, so the status is 1 although the file was written.
    return summary.leftOut == 0 ? exitOk : exitFailure;
}

int runIndex(const Arguments& a)
{
    if (a.help) {
        std::cout << indexHelp;
        return exitOk;
    }
    if (!a.options.empty())
        return usage("index: unknown option " + a.options.front().name, indexHelp);
    if (a.operands.size() != 1)
        return usage("index takes one PATH", indexHelp);
    const std::string& path = a.operands[0];
    bool added = false;
    std::string error;
    // Adding the index and finding it there are both successes with status 0; added only chooses
    // the wording.
    if (addTelIndex(path, added, error) != stOk)
        return failure(error);
    std::cout << shownPath(telPathFor(path)) << (added ? ": added the index by card\n" : ": has the index by card already\n");
    return exitOk;
}

// Picks the command by the first argument. The lists given to split decide which options take a
// value: a new one has to be named here as well as in its command, or the value in "--name value"
// would be counted as an operand.
int run(int argc, char** argv)
{
    // Must come first, since argv[1] is no argument when argc is 1.
    if (argc < 2)
        return usage("no command given", toolHelp);
    const std::string command = argv[1];
    // Seen here only in place of a command. After a command, --help is found by split and answered
    // with that command's own text, and --version is an unknown option.
    if (isHelp(command)) {
        std::cout << toolHelp;
        return exitOk;
    }
    if (command == "--version") {
        std::cout << "ringlore-tables " << RINGLORE_VERSION << "\n";
        return exitOk;
    }
    if (command == "create")
        return runCreate(split(argc, argv));
    if (command == "fill")
        return runFill(split(argc, argv, {"--seed"}));
    if (command == "check")
        return runCheck(split(argc, argv));
    if (command == "import")
        return runImport(split(argc, argv, {"--encoding", "--columns", "--report"}));
    if (command == "export")
        return runExport(split(argc, argv, {"--format", "--output"}));
    if (command == "index")
        return runIndex(split(argc, argv));
    return usage("unknown command '" + command + "'", toolHelp);
}

}  // namespace

// An exception ends no command with an abort: a write under way is taken back as its
// objects unwind, and the user is told.
int main(int argc, char** argv)
{
    // Without a handler the language does not promise that the stack is unwound before the program
    // ends, so destructors that close or restore things might not run. bad_alloc is caught first
    // because it derives from std::exception and would otherwise land in the general branch.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory; nothing was changed");
    } catch (const std::exception& e) {
        return failure(std::string(e.what()) + "; nothing was changed");
    }
}

// Letter presses, the find count, the hits list, the telephone directory, the card
// dialog's entry read and the delete cascade on sample tables of 1,000, 100,000 and
// 1,000,000 cards, each timed beside the SQLite query that gives the same answer on the
// same file, in the same run. The answers are compared too. The card's entries are read
// through TEL's index by card; the same run without it is printed as well.
#include "search/findcount.h"
#include "search/hitscan.h"
#include "search/hitsdialog.h"
#include "search/matching.h"
#include "search/searchstepper.h"
#include "search/telbookdialog.h"
#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/cards/cardentries.h"
#include "store/cards/cardsteps.h"
#include "store/cards/schema.h"
#include "store/cards/tablepath.h"
#include "store/cards/telno.h"
#include "tools/tables/fill.h"
#include "winkit/listbox.h"
#include "winkit/scriptedplatform.h"

#include <QApplication>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Best of n runs, in milliseconds.
double bestMs(int runs, const std::function<void()>& work)
{
    // The smallest time is kept because other load on the machine can only lengthen a run. The
    // work is repeated in full, so a lambda that counts must reset its counter itself or be
    // divided by the runs afterwards.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

// Both answers arrive as text, so equal strings are what counts as agreement. A floor time of zero
// prints a ratio of 0 rather than dividing by it.
void report(const char* what, double oursMs, double sqlMs, const std::string& ours, const std::string& sql)
{
    std::printf("  %-34s %10.3f ms  sql %10.3f ms  ratio %6.2f  %s\n", what, oursMs, sqlMs,
                sqlMs > 0 ? oursMs / sqlMs : 0.0,
                ours == sql ? ("answer " + ours).c_str() : ("MISMATCH ours " + ours + " sql " + sql).c_str());
}

// One query on its own connection; rows are handed to onRow.
class Sql {
public:
    // Opened for writing because the TEL connection later drops an index and deletes rows. Without
    // the create flag a missing file is an error here, not a new empty database.
    explicit Sql(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            std::exit(1);
        }
    }
    ~Sql() { sqlite3_close(db_); }
    // The destructor closes db_, so a copy would close the same connection twice.
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    sqlite3* db() const { return db_; }

    // Texts are bound first and numbers after them, so the placeholders in sql must come in that
    // order: {letter} and {at} fill ?1 and ?2. The statement is prepared anew on every call, which
    // puts the preparing into the floor's time as well.
    void run(const char* sql, const std::vector<std::string>& texts, const std::vector<long>& numbers,
             const std::function<void(sqlite3_stmt*)>& onRow)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db_));
            std::exit(1);
        }
        int i = 1;
        for (const std::string& t : texts)
            sqlite3_bind_text(st, i++, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        for (long n : numbers)
            sqlite3_bind_int64(st, i++, n);
        // A DELETE or DROP gives no rows; its whole work is done by the first step, and onRow is
        // not called.
        while (sqlite3_step(st) == SQLITE_ROW)
            onRow(st);
        // The statement must be finalized before the connection closes, since sqlite3_close
        // refuses while one is still outstanding.
        sqlite3_finalize(st);
    }

private:
    sqlite3* db_ = nullptr;
};

// Reads the card number, field 1, at the cursor's present position. A failed read gives -1, which
// then shows up as a mismatch in the report unless the SQL side gave the same.
std::int32_t cardOf(BCursor& c)
{
    std::int32_t no = 0;
    int blank = 0;
    if (c.getRecord() != stOk || c.ownRecord->getField(1, no, blank) != stOk)
        return -1;
    return no;
}

// The status check handed to the search and entry functions. A deleted record passes as if it were
// fine; other failures are printed and answered with false.
bool quietCheck(int code)
{
    if (code == stOk || code == stRecordDeleted)
        return true;
    std::fprintf(stderr, "store status %d: %s\n", code, statusText(code).c_str());
    return false;
}

// Measures one table size from start to end. The searches and lists on CARDS come first and change
// nothing; the TEL part comes last because it deletes entries and may drop the index, so a
// measurement that needs the full tables belongs before it.
void benchTables(const std::string& dir, long cards)
{
    const std::string cardsFile = dir + "/CARDS.DB";
    const std::string telFile = telTablePath(cardsFile);
    // main gives the same folder for every size, so the previous size's pair has to go before new
    // files are made.
    fs::remove(cardsFile);
    fs::remove(telFile);
    std::string error;
    const auto t0 = Clock::now();
    if (schema::createTableFile(cardsFile, schema::Table::cards) != stOk ||
        schema::createTableFile(telFile, schema::Table::tel) != stOk ||
        fillTables(cardsFile, cards, 1234, error) != stOk) {
        std::fprintf(stderr, "cannot make the tables: %s\n", error.c_str());
        std::exit(1);
    }
    std::printf("%ld cards (filled in %.1f s)\n", cards,
                std::chrono::duration<double>(Clock::now() - t0).count());

    BEngine engine(bEngineShared);
    BDatabase database(&engine);
    BCursor scan(&database, cardsFile.c_str(), 0, 0);
    BCursor target(&database, cardsFile.c_str(), 0, 0);
    if (scan.status != stOk || target.status != stOk) {
        std::fprintf(stderr, "cannot open the cursors: %d\n", scan.status);
        std::exit(1);
    }
    // The stepper gets scan once, here, and target with each call; the card it finds is then read
    // from target by cardOf. The count and the hits list below use the same scan cursor.
    TSearchStepper stepper(scan, quietCheck);
    Sql sql(cardsFile);
    const int fullRuns = cards >= 1000000 ? 2 : 3;

    // The rarest initial among the surnames gives the longest first press.
    std::string rare = "m";
    // Ordering by the count upwards puts the rarest letter first. The range a to z leaves out
    // empty surnames and other characters, and if no row is left, rare stays "m" and the loop
    // below measures that letter twice.
    sql.run("SELECT lower(substr(Surname,1,1)) AS c, count(*) AS n FROM CARDS WHERE c BETWEEN 'a' AND 'z' "
            "GROUP BY c ORDER BY n LIMIT 1",
            {}, {}, [&](sqlite3_stmt* st) { rare = reinterpret_cast<const char*>(sqlite3_column_text(st, 0)); });

    for (const std::string& letter : {std::string("m"), rare}) {
        TSearchSpec spec;
        // Field 3 is the surname, as in the SQL beside it, which compares the first letter of
        // Surname.
        spec.fieldNo = 3;
        spec.matchKind = FirstLetter;
        spec.example = letter;
        spec.browseAll = 0;
        spec.forward = 1;
        std::int32_t ours = 0, theirs = 0;
        // Both sides are asked for the first matching card in card order, so the card numbers can
        // be compared directly.
        const double a = bestMs(fullRuns, [&] {
            stepper.SearchFromStart(target, spec);
            ours = cardOf(target);
        });
        const double b = bestMs(fullRuns, [&] {
            sql.run("SELECT CardNo FROM CARDS WHERE lower(substr(Surname,1,1)) = ? ORDER BY CardNo LIMIT 1",
                    {letter}, {}, [&](sqlite3_stmt* st) { theirs = sqlite3_column_int(st, 0); });
        });
        report(("letter first press '" + letter + "'").c_str(), a, b, std::to_string(ours),
               std::to_string(theirs));

        // Repeated presses: each step from the card on display to the next with the initial.
        const int steps = 200;
        // Stepping moves target, so this part is timed in one go of up to 200 steps instead of the
        // best of several. The first match is found before the clock starts. The time is divided
        // by 200 even if the matches run out sooner, on both sides alike.
        std::int32_t lastOurs = 0, lastTheirs = 0;
        stepper.SearchFromStart(target, spec);
        const double c = bestMs(1, [&] {
            for (int i = 0; i < steps; ++i)
                if (!stepper.SearchStep(target, spec))
                    break;
            lastOurs = cardOf(target);
        }) / steps;
        // The floor starts from the same first match, fetched outside its timing too.
        std::int32_t from = 0;
        sql.run("SELECT CardNo FROM CARDS WHERE lower(substr(Surname,1,1)) = ? ORDER BY CardNo LIMIT 1",
                {letter}, {}, [&](sqlite3_stmt* st) { from = sqlite3_column_int(st, 0); });
        const double e = bestMs(1, [&] {
            std::int32_t at = from;
            for (int i = 0; i < steps; ++i) {
                // next starts equal to at, and a query without a row leaves it so; that is how the
                // loop below sees that there are no more cards with this letter.
                std::int32_t next = at;
                sql.run("SELECT CardNo FROM CARDS WHERE lower(substr(Surname,1,1)) = ?1 AND CardNo > ?2 "
                        "ORDER BY CardNo LIMIT 1",
                        {letter}, {at}, [&](sqlite3_stmt* st) { next = sqlite3_column_int(st, 0); });
                if (next == at)
                    break;
                at = next;
            }
            lastTheirs = at;
        }) / steps;
        report(("repeated press '" + letter + "' (mean)").c_str(), c, e, std::to_string(lastOurs),
               std::to_string(lastTheirs));
    }

    // The find dialog's count: Contains on the surname, and browse all.
    {
        TSearchSpec q;
        q.fieldNo = 3;
        q.matchKind = Contains;
        q.example = "er";
        q.browseAll = 0;
        std::int32_t ours = 0, theirs = 0;
        // An earlier run leaves scan wherever it stopped, so every run goes back to the beginning,
        // and that move is part of the time.
        const double a = bestMs(fullRuns, [&] {
            ours = 0;
            quietCheck(scan.gotoBegin());
            countMatchingCards(scan, q, quietCheck, ours);
        });
        const double b = bestMs(fullRuns, [&] {
            sql.run("SELECT count(*) FROM CARDS WHERE instr(lower(ifnull(Surname,'')), ?) > 0", {q.example}, {},
                    [&](sqlite3_stmt* st) { theirs = sqlite3_column_int(st, 0); });
        });
        report("find count, surname contains 'er'", a, b, std::to_string(ours), std::to_string(theirs));

        // The example "er" stays in q, yet the floor counts every row: the answers agree only if
        // browse all makes the count disregard the text.
        q.browseAll = 1;
        const double c = bestMs(fullRuns, [&] {
            ours = 0;
            quietCheck(scan.gotoBegin());
            countMatchingCards(scan, q, quietCheck, ours);
        });
        const double d = bestMs(fullRuns, [&] {
            sql.run("SELECT count(*) FROM CARDS", {}, {}, [&](sqlite3_stmt* st) { theirs = sqlite3_column_int(st, 0); });
        });
        report("find count, browse all", c, d, std::to_string(ours), std::to_string(theirs));
    }

    // The hits list: the walk alone, and the dialog's whole set-up with its list box.
    {
        long ours = 0, theirs = 0;
        // The counter is zeroed inside the run, or three runs would report three times the number
        // of hits.
        const double a = bestMs(fullRuns, [&] {
            ours = 0;
            scanInitials(scan, 's', 3, quietCheck, [&](const std::string&, std::int32_t) { ++ours; });
        });
        const double b = bestMs(fullRuns, [&] {
            theirs = 0;
            sql.run("SELECT Surname, CardNo FROM CARDS WHERE lower(substr(Surname,1,1)) = 's' ORDER BY CardNo",
                    {}, {}, [&](sqlite3_stmt*) { ++theirs; });
        });
        report("hits list walk, surnames 's'", a, b, std::to_string(ours), std::to_string(theirs));
        long listed = 0;
        // The dialog is built anew in every run, so the time covers making it as well as filling
        // its list. It is set against the same floor b as the walk, and the difference between the
        // two report lines is what the dialog adds.
        const double c = bestMs(fullRuns, [&] {
            THitsDialog dialog(nullptr, "HITS_DLG", &engine, &scan, 's', 3);
            dialog.execute();
            listed = dialog.listBox(THitsDialog::idList)->count();
        });
        report("hits list dialog fill, 's'", c, b, std::to_string(listed), std::to_string(theirs));
    }

    // A card's entries, with TEL's index by card and (in a second pass) without it.
    const std::int32_t cardNo = static_cast<std::int32_t>(cards / 2);
    // This connection stays open through both passes: it runs the floor queries, drops the index
    // and picks the cards to delete from.
    Sql telSql(telFile);
    // The indexed pass has to come first, as the index is dropped from the file and not put back.
    // Entries deleted in the first pass are also gone in the second, for both sides alike.
    for (bool indexed : {true, false}) {
        if (!indexed) {
            if (cards > 100000)
                break;   // the whole-table walk at a million cards: seconds per read
            telSql.run("DROP INDEX TEL_ByCard", {}, {}, [](sqlite3_stmt*) {});
            std::printf(" without TEL's index by card:\n");
        }
        BEngine telEngine(bEngineShared);
        BDatabase telDb(&telEngine);
        // An indexed read is short, so 50 runs are cheap; without the index a read may walk the
        // whole table, and the smaller number is used.
        const int runs = indexed ? 50 : fullRuns;
        std::string ours, theirs;
        const char* floorSql = "SELECT EntryNo, CardNo, Number, Kind, Description, IsDefault FROM TEL "
                               "WHERE CardNo = ? ORDER BY EntryNo";
        const double b = bestMs(runs, [&] {
            long n = 0;
            telSql.run(floorSql, {}, {cardNo}, [&](sqlite3_stmt*) { ++n; });
            theirs = std::to_string(n);
        });
        {
            // The cursor is opened before the clock starts, so this figure leaves out the opening.
            // The enclosing block closes it again before the dialog and the deletes are measured.
            BCursor tel(&telDb, telFile.c_str(), 0, 0);
            const double a = bestMs(runs, [&] {
                quietCheck(tel.gotoBegin());
                // The lines are formatted as well as read, so the formatting counts in our time;
                // the floor merely steps over its rows.
                std::vector<std::string> lines;
                (void)readCardEntries(
                    tel, cardNo, [&](const TTelNo& e) { lines.push_back(FormatEntry(e)); }, quietCheck,
                    EmptyTable::isError);
                ours = std::to_string(lines.size());
            });
            report("a card's entries (open cursor)", a, b, ours, theirs);
        }
        std::string listed;
        const double c = bestMs(runs, [&] {
            TTelBookDialog dialog(nullptr, "TELBOOK_DLG", &telEngine, &telDb, telFile, cardNo);
            dialog.execute();
            listed = std::to_string(dialog.listBox(TTelBookDialog::idList)->count());
        });
        report("telephone directory dialog fill", c, b, listed, theirs);
        std::string read;
        // Goes by the table's path rather than an open cursor, so whatever readEntries does to
        // reach the table is in the time, unlike in the first figure.
        const double d = bestMs(runs, [&] {
            TelEntries entries;
            (void)cardsteps::readEntries(telDb, telFile, cardNo, entries, quietCheck);
            read = std::to_string(entries.size());
        });
        report("card dialog's entry read", d, b, read, theirs);

        // The delete cascade on cards of three entries each: ours on some, the floor on
        // others. The cascade deletes row by row, each in a transaction of its own; the
        // floor does the same by the indexed query, and one DELETE of them all is shown
        // too.
        std::vector<long> victims;
        // Sixty cards are three timings of 20 cascades each. A card can be used just once, because
        // its entries are gone afterwards.
        telSql.run("SELECT CardNo FROM TEL GROUP BY CardNo HAVING count(*) = 3 LIMIT 60", {}, {},
                   [&](sqlite3_stmt* st) { victims.push_back(sqlite3_column_int(st, 0)); });
        // Without the index the cascade is run for at most 1,000 cards. With the default sizes
        // that means the smallest table gets it twice, and the two larger ones just once, with the
        // index.
        if (victims.size() < 60 || (!indexed && cards > 1000)) {
            if (victims.size() < 60)
                std::printf("  (too few cards of three entries for the delete cascade)\n");
            continue;
        }
        // Shared by the three timings: ours takes victims 0 to 19, the row-by-row floor 20 to 39
        // and the single DELETE 40 to 59. bestMs calls its work exactly cascades times, so
        // changing that number means changing the 60 above too.
        std::size_t next = 0;
        long deleted = 0, floorDeleted = 0;
        const int cascades = 20;
        // The callback deletes the entry the cursor stands on while the read is still going on.
        // Opening the cursor is part of this time.
        const double e = bestMs(cascades, [&] {
            BCursor tel(&telDb, telFile.c_str(), 0, 0);
            (void)readCardEntries(
                tel, static_cast<std::int32_t>(victims[next++]),
                [&](const TTelNo&) { deleted += tel.deleteRec() == stOk; }, quietCheck, EmptyTable::isEnd);
        });
        // The keys are collected first and deleted afterwards, so the SELECT is finished before
        // the rows it reads are removed.
        const double f = bestMs(cascades, [&] {
            std::vector<std::pair<long, long>> keys;
            telSql.run("SELECT EntryNo, CardNo FROM TEL WHERE CardNo = ? ORDER BY EntryNo", {}, {victims[next++]},
                       [&](sqlite3_stmt* st) { keys.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1)); });
            for (auto [entry, card] : keys)
                telSql.run("DELETE FROM TEL WHERE EntryNo = ? AND CardNo = ?", {}, {entry, card},
                           [](sqlite3_stmt*) {});
            floorDeleted += static_cast<long>(keys.size());
        });
        const double g = bestMs(cascades, [&] {
            telSql.run("DELETE FROM TEL WHERE CardNo = ?", {}, {victims[next++]}, [](sqlite3_stmt*) {});
        });
        // The totals cover 20 cards, so 60 deleted rows give the answer 3. The division drops the
        // remainder: a single missed delete makes 59 / 20 = 2 and shows as a mismatch.
        report("delete cascade, 3 entries", e, f, std::to_string(deleted / cascades),
               std::to_string(floorDeleted / cascades));
        // The single DELETE counts no rows, so equal dashes stand in for the answers and nothing
        // is compared on this line.
        report("  (against one DELETE of them all)", e, g, "-", "-");
    }
}

}  // namespace

// Takes table sizes as arguments and runs benchTables for them in the order given; without
// arguments it uses the three default sizes.
int main(int argc, char** argv)
{
    // Has to be set before QApplication is made, which picks its platform then. The 0 leaves a
    // value already in the environment alone.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt gets just the program name, so the sizes are not taken for its options. QApplication
    // keeps referring to qargc and qargv, so both must outlive app.
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    wk::ScriptedPlatform platform;   // beeps are counted, modal runs end at once

    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {1000, 100000, 1000000};
    // mkdtemp replaces the X's in place, so after the call tmpl holds the real folder's path.
    std::string tmpl = (fs::temp_directory_path() / "ringlore-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return 1;
    for (long n : sizes)
        benchTables(tmpl, n);
    fs::remove_all(tmpl);
    return 0;
}

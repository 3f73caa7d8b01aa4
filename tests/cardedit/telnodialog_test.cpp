// The telephone number dialog alone: what it shows, its two refusals and the duplicate
// rule, over a card's entries held the way the card dialog holds them.
#include "tests/cardedit/cardeditfixture.h"

#include <QRadioButton>

namespace {

// The dialog gets both the entry being edited and the whole list, so a test decides by the object
// it passes whether the dialog works on a new entry or on one the list already holds.
class TelNoDialogTest : public CardEditTest {
protected:
    // The card's entries: a live voice and fax number, an e-mail address, and a voice
    // number that was deleted in this dialog.
    void SetUp() override
    {
        CardEditTest::SetUp();
        entries.push_back(telEntry("555-0101", 'v', "Home"));
        entries.push_back(telEntry("555-0202", 'f', "Office"));
        entries.push_back(telEntry("ann@example.org", 'e'));
        entries.push_back(telEntry("555-0303", 'v', "Old"));
        entries.back()->isDeleted = 1;
        // Numbers the entries 1 to 4 by their place in the list. The subtraction gives the index
        // only because e is a reference into the contiguous list; with a copy it would mean
        // nothing.
        for (auto& e : entries) {
            e->isNew = 0;
            e->entryNo = static_cast<std::int16_t>(&e - &entries[0] + 1);
        }
    }

    // Runs the dialog to its end and returns the id that ended it. On OK the typed values land in
    // entry itself, so callers look there afterwards. The script has to be queued before
    // execute(), which is modal and returns only when the dialog is over.
    int run(TTelNo& entry, wk::ScriptedPlatform::ModalScript script)
    {
        platform.scriptNextModal(std::move(script));
        TTelNoDialog dialog(nullptr, "TEL_DLG", &entry, &entries);
        return dialog.execute();
    }

    TelEntries entries;
};

TEST_F(TelNoDialogTest, DuplicateRule)
{
    // The last two start with the same values and differ only in the object handed over: a copy of
    // entry 1 left as it is collides with entry 1, while entry 1 itself must not collide with
    // itself.
    enum class Source { fresh, copyOfFirst, firstItself };
    struct Case {
        const char* what;
        Source source;
        const char* number;   // nullptr: left as it opened
        const char* description;
        char kind;            // 0: left as it opened
        bool accepted;
    } cases[] = {
        {"same number and kind, another description", Source::fresh, "555-0101", "Mobile", 'v', false},
        {"same number and kind, no description", Source::fresh, "555-0101", nullptr, 'v', false},
        {"same number, other kind", Source::fresh, "555-0101", nullptr, 'f', true},
        {"trailing blank counts", Source::fresh, "555-0101 ", nullptr, 'v', true},
        {"letter case counts", Source::fresh, "Ann@example.org", nullptr, 'e', true},
        {"an entry deleted earlier does not block", Source::fresh, "555-0303", nullptr, 'v', true},
        {"a number of blanks", Source::fresh, "   ", nullptr, 'v', true},
        {"copy unchanged", Source::copyOfFirst, nullptr, nullptr, 0, false},
        {"copy with another kind", Source::copyOfFirst, nullptr, nullptr, 'o', true},
        {"edit unchanged", Source::firstItself, nullptr, nullptr, 0, true},
        {"edit onto another entry's number and kind", Source::firstItself, "555-0202", nullptr, 'f', false},
    };
    // The list is not rebuilt between cases. The accepted edit of entry 1 leaves 555-0101 and 'v'
    // in place, so the last case still starts from them; an accepted edit that changed them would
    // alter what the cases after it compare against.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes and beeps add up over runs, and a refused case expects exactly one of each.
        platform.clearRecords();
        // Owns the entry for the cases that do not edit the list's own; it lives until the end of
        // the round, longer than the reference below.
        auto own = c.source == Source::fresh ? std::make_unique<TTelNo>()
                                             : std::make_unique<TTelNo>(*entries[0]);
        TTelNo& entry = c.source == Source::firstItself ? *entries[0] : *own;
        // Needed for entry 1: the accepted "edit unchanged" case leaves its mark at 1, and the
        // refused edit after it expects 0.
        entry.isChanged = 0;
        // A copy by value, because the dialog works on entry in place.
        const TTelNo before = entry;

        const int result = run(entry, telNoInput(c.number, c.description, c.kind));

        if (c.accepted) {
            EXPECT_EQ(result, wk::idOk);
            EXPECT_TRUE(platform.boxes.empty());
            // OK marks the entry changed even if nothing was typed, as in "edit unchanged".
            EXPECT_EQ(entry.isChanged, 1);
            if (c.number) {
                EXPECT_EQ(entry.number, c.number);
            }
            if (c.kind) {
                EXPECT_EQ(entry.kind, c.kind);
            }
        } else {
            EXPECT_EQ(result, wk::idCancel);   // refused, then the script's end cancels
            // An assertion, since boxes[0] is read next; a failure here ends the test with the
            // remaining cases not run.
            ASSERT_EQ(platform.boxes.size(), 1u);
            EXPECT_EQ(platform.boxes[0].text,
                      "Duplicate telephone number found.\nYou must change number or its type.");
            EXPECT_EQ(platform.boxes[0].caption, "Error");
            EXPECT_EQ(platform.boxes[0].icon, wk::Icon::stop);
            EXPECT_EQ(platform.beeps, 1);
            EXPECT_EQ(entry.number, before.number);
            EXPECT_EQ(entry.kind, before.kind);
            EXPECT_EQ(entry.description, before.description);
            EXPECT_EQ(entry.isChanged, 0);
        }
    }
}

TEST_F(TelNoDialogTest, EmptyNumberIsRefusedAndTheTypedTextStays)
{
    auto entry = std::make_unique<TTelNo>();
    // The checks run inside the script because the typed text can only be seen while the dialog is
    // open. The number is never typed, so OK meets an empty one.
    const int result = run(*entry, [this](wk::Dialog& d) {
        typeInto(d, TTelNoDialog::idDescription, "Home");
        click(d, wk::idOk);
        EXPECT_FALSE(d.hasEnded());
        EXPECT_EQ(d.controlText(TTelNoDialog::idDescription), "Home");
        // A failure here leaves only the script, not the test; the dialog is then cancelled by the
        // script's end.
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].text, "You must enter a telephone number!");
        EXPECT_EQ(platform.boxes[0].caption, "error");
        EXPECT_EQ(platform.boxes[0].icon, wk::Icon::stop);
        EXPECT_EQ(platform.beeps, 1);
        click(d, wk::idCancel);
    });
    EXPECT_EQ(result, wk::idCancel);
    // "Home" stayed in the edit control but does not reach the entry, as Cancel copies nothing
    // back.
    EXPECT_EQ(entry->description, "");
    EXPECT_EQ(entry->isChanged, 0);
}

TEST_F(TelNoDialogTest, OpensOnTheEntryWithTheRadioOfItsKind)
{
    struct Case {
        char kind;
        // The last two letters are no kinds: the comparison is case-sensitive, so 'V' is as
        // unknown as a zero and both fall back to Voice.
        int checked;
    } cases[] = {{'v', TTelNoDialog::idVoice}, {'f', TTelNoDialog::idFax}, {'e', TTelNoDialog::idEmail},
                 {'o', TTelNoDialog::idOther}, {'V', TTelNoDialog::idVoice}, {'\0', TTelNoDialog::idVoice}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind ? c.kind : '0'));
        auto entry = telEntry("555-0909", c.kind, "Desk");
        const int result = run(*entry, [&](wk::Dialog& d) {
            EXPECT_EQ(d.caption(), "Telephone Number");
            EXPECT_EQ(d.controlText(TTelNoDialog::idNumber), "555-0909");
            EXPECT_EQ(d.controlText(TTelNoDialog::idDescription), "Desk");
            // Walks the radio ids as one unbroken range from Voice to Other and expects exactly
            // one checked. For 'f' that is idFax, with the others off.
            for (int id = TTelNoDialog::idVoice; id <= TTelNoDialog::idOther; ++id)
                EXPECT_EQ(d.isChecked(id), id == c.checked) << id;
            click(d, wk::idOk);
        });
        EXPECT_EQ(result, wk::idOk);
        // A letter that is no kind comes back as the radio's: Voice.
        EXPECT_EQ(entry->kind, c.kind == 'f' || c.kind == 'e' || c.kind == 'o' ? c.kind : 'v');
    }

    // A new entry: both edits empty (a description is not shown), Voice checked.
    auto fresh = std::make_unique<TTelNo>();
    // Planted so that the empty description edit below proves something: with no number the dialog
    // does not show it.
    fresh->description = "stale";
    run(*fresh, [](wk::Dialog& d) {
        EXPECT_EQ(d.controlText(TTelNoDialog::idNumber), "");
        EXPECT_EQ(d.controlText(TTelNoDialog::idDescription), "");
        EXPECT_TRUE(d.isChecked(TTelNoDialog::idVoice));
    });
}

TEST_F(TelNoDialogTest, EditsStopAtTheFieldWidthsInCharactersAndHelpOpensItsTopic)
{
    auto entry = std::make_unique<TTelNo>();
    // One digit more than the number edit takes, so 25 remain.
    const std::string number26(26, '9');
    // A limit of 15 bytes would stop in the middle of the eighth letter; counted in characters, 15
    // letters or 30 bytes stay and only the last is lost.
    const std::string description16 = "ÄÖÜäöüßéèêàâçñõø";   // 16 characters, 2 bytes each
    const int result = run(*entry, [&](wk::Dialog& d) {
        typeInto(d, TTelNoDialog::idNumber, number26);
        typeInto(d, TTelNoDialog::idDescription, description16);
        // Help is opened halfway, so the OK after it also shows that the typed text outlives the
        // call.
        click(d, TTelNoDialog::idHelp);
        EXPECT_FALSE(d.hasEnded());
        click(d, wk::idOk);
    });
    ASSERT_EQ(result, wk::idOk);
    EXPECT_EQ(entry->number, std::string(25, '9'));
    EXPECT_EQ(entry->description, "ÄÖÜäöüßéèêàâçñõ");
    ASSERT_EQ(platform.helpCalls.size(), 1u);
    EXPECT_EQ(platform.helpCalls[0].command, wk::HelpCommand::context);
    EXPECT_EQ(platform.helpCalls[0].context, 1009);
}

}  // namespace

/*
 * Lets the user compose a card query, counts its matches and hands it to the caller through the
 * shared spec. The lists are filled first, then resynchronise shows either the spec's query or the
 * blank, disabled controls of browse all. OK checks the input and runs CountHits, which moves the
 * caller's cursor and stores the hit count. Only after a successful count are the query's own
 * fields written and the dialog closed; otherwise it stays open with those fields unchanged.
 */
#include "search/finddialog.h"

#include "search/findcount.h"
#include "search/matching.h"
#include "store/cards/schema.h"
#include "store/engine/asciicase.h"
#include "store/engine/bcursor.h"
#include "winkit/platform.h"

#include <QComboBox>

#include <array>

namespace {

// The fields in list order: Title comes before Notes although its field number is higher.
constexpr std::array<schema::CardsField, 11> fieldEntries{
    schema::cfFirstName, schema::cfSurname,    schema::cfCompany, schema::cfTel,   schema::cfAddress,
    schema::cfCity,      schema::cfProvince,   schema::cfPostalCode, schema::cfCountry, schema::cfTitle,
    schema::cfNotes,
};

// Positions are the match kinds.
constexpr std::array<const char*, 4> operationLabels{"First letter", "Contains", "Exact match",
                                                     "Begins with"};

// The reverse of fieldOfEntry. The -1 that browse all leaves in the spec turns into a huge
// unsigned number, matches no entry and comes back as -1, no selection.
int entryOfField(std::int16_t fieldNo)
{
    for (std::size_t i = 0; i < fieldEntries.size(); ++i)
        if (fieldEntries[i] == static_cast<unsigned>(fieldNo))
            return static_cast<int>(i);
    return -1;
}

}  // namespace

TFindDialog::TFindDialog(QWidget* parent, const char* resourceName, BEngine* engine, BCursor* cursor,
                         TSearchSpec* spec)
    : TStoreDialog(parent, resourceName, engine), cursor(cursor), spec(spec)
{
    onNotify(idBrowseAll, [this](wk::Notification) { resynchronise(); });
    onCommand(idHelp, [this] { wk::help(this, wk::HelpCommand::context, helpContext); });
}

std::int16_t TFindDialog::fieldOfEntry(int index)
{
    // With browse all ticked the field list has no selection, so CountHits passes -1 here; the
    // test keeps it from indexing the array.
    if (index < 0 || index >= static_cast<int>(fieldEntries.size()))
        return -1;
    return static_cast<std::int16_t>(fieldEntries[static_cast<std::size_t>(index)]);
}

void TFindDialog::setupWindow()
{
    // Entries go in by array order, because fieldOfEntry and entryOfField take a list index as a
    // position in fieldEntries.
    if (auto* fields = controlAs<QComboBox>(idField))
        for (const schema::CardsField field : fieldEntries)
            fields->addItem(QString::fromUtf8(schema::cardsFieldLabel(field)));
    if (auto* operations = controlAs<QComboBox>(idOperation))
        for (const char* label : operationLabels)
            operations->addItem(QString::fromUtf8(label));
    if (spec->browseAll)
        setChecked(idBrowseAll, true);
    // Comes after the filling, since an entry can be selected only once it is in its list.
    resynchronise();
}

void TFindDialog::resynchronise()
{
    const bool browseAll = isChecked(idBrowseAll);
    if (browseAll) {
        setSelectedIndex(idField, -1);
        setSelectedIndex(idOperation, -1);
        setControlText(idExample, "");
    }
    for (int id : {idField, idOperation, idExample})
        enableControl(id, !browseAll);
    // Unticking browse all reloads the query from the spec, so whatever was typed before ticking
    // it is lost.
    if (!browseAll) {
        setSelectedIndex(idField, entryOfField(spec->fieldNo));
        // Kinds 0 to 3 are list positions; any other, such as the -1 stored by browse all, selects
        // nothing.
        const bool knownKind = spec->matchKind >= 0 && spec->matchKind < static_cast<int>(operationLabels.size());
        setSelectedIndex(idOperation, knownKind ? spec->matchKind : -1);
        setControlText(idExample, spec->example);
    }
}

void TFindDialog::refuse(const char* text)
{
    wk::messageBox(this, text, "Quillet Error", wk::Buttons::ok, wk::Icon::stop);
}

void TFindDialog::cmOk()
{
    if (isChecked(idBrowseAll)) {
        if (!CountHits())
            return;
        spec->browseAll = 1;
        spec->fieldNo = -1;
        spec->matchKind = -1;
        spec->example.clear();
        closeWith(1);
        return;
    }
    if (selectedIndex(idField) < 0)
        return refuse("You must select a Field!");
    if (selectedIndex(idOperation) < 0)
        return refuse("You must select an Operator!");
    if (controlText(idExample).empty())
        return refuse("You must provide an example value!");
    // Must run before the example is read below: it puts the lowered text back in the box, so
    // "Smith" is stored as "smith".
    if (!CountHits())
        return;
    spec->browseAll = 0;
    spec->fieldNo = fieldOfEntry(selectedIndex(idField));
    spec->matchKind = static_cast<std::int16_t>(selectedIndex(idOperation));
    spec->example = controlText(idExample);
    closeWith(1);
}

bool TFindDialog::CountHits()
{
    std::int32_t count = 0;
    // The count runs on from the cursor's place, so it has to start before the first card.
    if (!DialogCheckError(cursor->gotoBegin()))
        return false;
    // The lowered example stays in the box whether or not a card then matches.
    TSearchSpec query;
    // Matching lowers only the card's value, so an example with capitals would miss.
    query.example = store_text::lowerAscii(controlText(idExample));
    setControlText(idExample, query.example);
    query.browseAll = isChecked(idBrowseAll) ? 1 : 0;
    query.fieldNo = fieldOfEntry(selectedIndex(idField));
    query.matchKind = static_cast<std::int16_t>(selectedIndex(idOperation));
    if (!countMatchingCards(*cursor, query, dialogCheck(), count))
        return false;
    if (count == 0) {
        wk::messageBox(this, "No Cards Found Matching Search", "Hits Found", wk::Buttons::ok,
                       wk::Icon::exclamation);
        return false;
    }
    // Reached only with at least one hit; a failed or empty count keeps the previous number.
    spec->hitCount = count;
    return true;
}

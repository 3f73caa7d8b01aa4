// "Find Card": the user picks a field, a match kind and an example, or browses all
// cards; OK counts the matching cards and, when there is one at least, writes the query
// and its count into the main window's search spec.
#pragma once

#include "errorcheck/storedialog.h"
#include "search/searchspec.h"

#include <cstdint>

class BCursor;

class TFindDialog : public TStoreDialog {
public:
    enum : int { idField = 101, idOperation = 102, idExample = 103, idBrowseAll = 104, idHelp = 105 };
    static constexpr int helpContext = 1004;

    // cursor: the main window's work cursor, moved freely; spec: read now, written on OK.
    TFindDialog(QWidget* parent, const char* resourceName, BEngine* engine, BCursor* cursor,
                TSearchSpec* spec);

    void setupWindow() override;
    void cmOk() override;

    // Counts the cards that the query on screen matches into spec->hitCount; false
    // (after telling the user) when none does or the store failed.
    bool CountHits();

    // The field of Field-list entry index, -1 for none.
    static std::int16_t fieldOfEntry(int index);

private:
    void resynchronise();
    void refuse(const char* text);

    BCursor* cursor;
    TSearchSpec* spec;
};

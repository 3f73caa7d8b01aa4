// "Telephone Directory": a read-only list of one card's telephone entries, with its
// default entry repeated on a line of its own.
#pragma once

#include "errorcheck/storedialog.h"

#include <cstdint>
#include <string>

class BDatabase;

class TTelBookDialog : public TStoreDialog {
public:
    enum : int { idList = 101, idDefaultLine = 102 };

    // database and telPath: where the dialog opens its telephone-table cursor, for the
    // fill only.
    TTelBookDialog(QWidget* parent, const char* resourceName, BEngine* engine, BDatabase* database,
                   std::string telPath, std::int32_t cardNo);

    // Fills the list from the whole telephone table; a store failure is reported and
    // closes the dialog.
    void setupWindow() override;

private:
    BDatabase* database;
    std::string telPath;
    std::int32_t cardNo;
};

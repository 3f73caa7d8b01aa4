// The hits list: every card whose first name, surname or company begins with a letter,
// how many there are, and a pick that leaves the work cursor on the chosen card.
#pragma once

#include "errorcheck/storedialog.h"

#include <cstdint>
#include <optional>
#include <string>

class BCursor;

class THitsDialog : public TStoreDialog {
public:
    enum : int { idStatusLine = 101, idList = 102, idHelp = 103 };
    static constexpr int helpContext = 1008;

    // letter: a-z; fieldNo: 2 First Name, 3 Surname, 4 Company.
    THitsDialog(QWidget* parent, const char* resourceName, BEngine* engine, BCursor* cursor,
                char letter, std::int16_t fieldNo);

    void setupWindow() override;
    // Puts the cursor on the card of the selected line and closes with 1.
    void cmOk() override;

    // The first listed card in table order (the first card with the letter), if any.
    std::optional<std::int32_t> firstHitCardNo() const { return firstHit; }

    // "First Names", "Surnames" or "Companies".
    static std::string kindWord(std::int16_t fieldNo);

private:
    void listNotified(wk::Notification notification);

    char letter;
    std::int16_t fieldNo;
    BCursor* cursor;
    std::optional<std::int32_t> firstHit;
};

// The open card file: the cards table's path as given, and the telephone table beside it.
// A value: its owner opens cursors on it and hands the telephone path to what needs it.
#pragma once

#include "store/cards/tablepath.h"

#include <string>
#include <utility>

class CardFile {
public:
    explicit CardFile(std::string cardsPath) : cardsPath_(std::move(cardsPath)), telPath_(telTablePath(cardsPath_)) {}

    const std::string& cardsPath() const { return cardsPath_; }
    const std::string& telPath() const { return telPath_; }

private:
    std::string cardsPath_;
    std::string telPath_;
};

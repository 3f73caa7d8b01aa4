// The cards of a card file as a printed list shows them: read once, in one state of the
// table, and put in the order the user chose.
#pragma once

#include "store/cards/cardfile.h"
#include "store/engine/bstatus.h"

#include <cstdint>
#include <string>
#include <vector>

enum class CardListOrder { surname, firstName, company, cardNo };

struct ListedCard {
    std::int32_t cardNo = 0;
    std::string firstName, surname, title, company, tel;   // tel: the default entry's number
    std::vector<std::string> address;                      // the address block's lines that are not blank
};

// Every card of file in order; ties go by the other names, then by card number, and
// letters compare as the searches compare them (A-Z as a-z, other bytes as they are).
// stOk, or the status with error saying which file and why.
Retcode readCardList(const CardFile& file, CardListOrder order, std::vector<ListedCard>& cards, std::string& error);

// "First Surname", or the company for a card with neither.
std::string listedName(const ListedCard& card);

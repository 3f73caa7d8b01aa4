// Plausible sample cards for demos and benchmarks: names, companies, addresses from
// several countries (accented ones among them), some blank fields, notes with line
// breaks, and one to four telephone entries per card with exactly one default.
// The same seed always gives the same cards.
#pragma once

#include "store/bulk/bulkload.h"

#include <cstdint>
#include <string>
#include <vector>

class SampleCards {
public:
    explicit SampleCards(unsigned seed);

    // The next card, numbered cardNo, and its entries (numbered 1..k); field 5 is the
    // default entry's number with its first letter raised, as the card dialog stores it.
    void next(std::int32_t cardNo, bulkload::CardValues& card, std::vector<bulkload::TelValues>& tels);

private:
    std::uint64_t draw();
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(draw() % n); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    std::string digits(int n);

    std::uint64_t state_;
};

// Writing Ringlore's cards as vCard 2.1, 3.0 or 4.0, so that the readers of other
// programs (and Ringlore's own) take back the same cards and entries.
#pragma once

#include "exchange/contact.h"

#include <memory>
#include <string>

namespace exchange {

enum class VCardVersion { v21, v30, v40 };

// One card as a vCard of that version, appended to out; CRLF line ends. texts[tel] is
// not written: the entries carry the numbers, the preferred ones marked (PREF).
// An entry's description goes as TYPE words where they say it exactly and read back as
// the entry's kind, else as an X-ABLabel of the entry's group.
void appendVCard(std::string& out, const Contact& contact, VCardVersion version);

// appendVCard for many cards in turn, as an export writes a whole table: what it works
// out for an entry's kind and description is kept for the next entry that has the same,
// and its buffers from card to card.
class VCardWriter {
public:
    explicit VCardWriter(VCardVersion version);
    ~VCardWriter();
    VCardWriter(const VCardWriter&) = delete;
    VCardWriter& operator=(const VCardWriter&) = delete;

    void append(std::string& out, const Contact& contact);

private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
};

}  // namespace exchange

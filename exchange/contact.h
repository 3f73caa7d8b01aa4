// A card as another program's file gives or takes it, in Ringlore's terms but not yet
// cut to the tables' widths: what the vCard and CSV readers produce, what the writers
// consume, and what the import maps onto rows.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace exchange {

// The eleven texts of a card, by CARDS field number minus two.
enum Field : std::size_t {
    firstName = 0, surname, company, tel, address, city, province, postalCode, country, notes, title,
    fieldCount
};
using ContactTexts = std::array<std::string, fieldCount>;

struct ContactEntry {
    char kind = 'v';            // 'v' Voice, 'f' Fax, 'e' E-Mail, 'o' Other
    std::string number;         // the number or address as the file holds it, decoded
    std::string description;
    bool labelled = false;      // the description is a value of the file (a label, a column),
                                // not made from type words: cutting it is reported
    int preference = 0;         // 0 not preferred; else 1 (most) .. 100 (least); on export,
                                // 1 marks the card's default entry
};

struct Contact {
    ContactTexts texts;                 // texts[tel] is ignored on import
    std::string wholeName;              // the name, when the file gave it as one value only
                                        // (texts then hold it split at its last blank)
    std::vector<ContactEntry> entries;  // in file order
    std::vector<std::string> extras;    // what has no field of its own, as labelled lines for
                                        // Notes (noteslines.h), in file order
    long line = 0;                      // line of the file where the card begins, from 1
    std::vector<std::string> warnings;  // what reading had to change, for the user
    int linesPassedOver = 0;            // of them, lines of the card that could not be read
};

// A card of a file that could not be read at all.
struct ReadProblem {
    long line = 0;
    std::string message;
};

struct ReadResult {
    std::vector<Contact> contacts;
    std::vector<ReadProblem> problems;
    std::vector<std::string> warnings;   // about the file as a whole (its character set, ...)
};

// Takes what a reader finds as it finds it, in file order, so that a large file need
// not be held as cards all at once.
class ReadSink {
public:
    virtual ~ReadSink() = default;
    virtual void warning(std::string text) = 0;
    virtual void problem(ReadProblem problem) = 0;
    virtual void contact(Contact contact) = 0;
};

// A sink that keeps everything in a ReadResult.
class ResultSink : public ReadSink {
public:
    explicit ResultSink(ReadResult& result) : result_(result) {}
    void warning(std::string text) override { result_.warnings.push_back(std::move(text)); }
    void problem(ReadProblem problem) override { result_.problems.push_back(std::move(problem)); }
    void contact(Contact contact) override { result_.contacts.push_back(std::move(contact)); }

private:
    ReadResult& result_;
};

}  // namespace exchange

// One telephone entry of a card: the in-memory form of a TEL row, with the marks the
// card dialog keeps while the user edits the card's directory.
#pragma once

#include "store/engine/bstatus.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class BRecord;

class TTelNo {
public:
    static constexpr int classCode = 4101;
    static constexpr const char* className = "TTelNo Class";
    static constexpr int numberWidth = 25;        // characters
    static constexpr int descriptionWidth = 15;   // characters
    static constexpr int lineLength = 49;         // characters of a FormatEntry line

    TTelNo();
    TTelNo(const TTelNo&) = default;
    TTelNo& operator=(const TTelNo&) = default;
    virtual ~TTelNo() = default;

    int isA() const { return classCode; }
    const char* nameOf() const { return className; }
    unsigned hashValue() const { return 0; }
    // Same number (exactly as typed) and kind, and this entry not marked deleted.
    bool isEqual(const TTelNo& other) const;
    void printOn(std::ostream& os) const;

    // Fills the six stored fields from a TEL record; the marks stay. Returns (and leaves
    // in rec.status) the first failure of the six reads.
    [[nodiscard]] Retcode readRecord(BRecord& rec);
    // Puts the six stored fields into a TEL record.
    void writeRecord(BRecord& rec) const;

    // "Voice", "Fax", "E-Mail", or "Other" for any other letter.
    static const char* kindWord(char kind);

    std::int16_t entryNo = 0;
    std::int32_t cardNo = 0;
    std::string number;        // at most numberWidth characters
    char kind = 'v';
    std::string description;   // at most descriptionWidth characters
    std::int16_t isNew = 1;
    std::int16_t isDeleted = 0;
    std::int16_t isDefault = 0;
    std::int16_t isChanged = 0;
};

// The list line of an entry: kind word padded to six characters, TAB, description
// padded to fifteen, a blank, TAB, number padded to 25: 49 characters (counted in
// characters, so a UTF-8 line may hold more bytes).
std::string FormatEntry(const TTelNo& entry);

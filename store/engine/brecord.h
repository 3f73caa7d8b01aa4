// A record buffer of one table: the values of one row, field by field (numbered from 1),
// read from and written to a cursor. A blank field is one that holds no value.
#pragma once

#include "store/engine/bstatus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BCursor;
namespace store_detail { struct TableInfo; class RowSource; }

class BRecord {
public:
    // A blank buffer with the fields of the cursor's table. A closed cursor gives a
    // buffer with no fields and status stCursorNotOpen.
    explicit BRecord(BCursor* cursor);
    ~BRecord();
    BRecord(const BRecord&);
    BRecord& operator=(const BRecord&);

    // Text form: copies the field's value as text into buf, at most bufSize - 1 bytes
    // and a terminator, never splitting a UTF-8 character; a number is written in
    // decimal. blank is set to 1 for a blank field, which reads as "". On failure buf
    // holds "" and status says why (stNoSuchField).
    [[nodiscard]] Retcode getField(unsigned fieldNo, char* buf, int bufSize, int& blank);
    // The same into a string, whole.
    [[nodiscard]] Retcode getField(unsigned fieldNo, std::string& value, int& blank);
    // 16-bit and 32-bit forms: a text field must hold a decimal number; a value that
    // does not fit gives stValueOutOfRange and leaves value unchanged. Blank reads as 0.
    [[nodiscard]] Retcode getField(unsigned fieldNo, std::int16_t& value, int& blank);
    [[nodiscard]] Retcode getField(unsigned fieldNo, std::int32_t& value, int& blank);

    // Text form: "" makes the field blank. Over-long text (more characters than the
    // field's width) gives stTextTooLong, bytes that are not UTF-8 stInvalidText, text
    // put into a number field that is no decimal number stValueOutOfRange; on failure
    // the field keeps its value.
    [[nodiscard]] Retcode putField(unsigned fieldNo, const char* value);
    [[nodiscard]] Retcode putField(unsigned fieldNo, std::string_view value);
    // Number forms: converted to the field's type; out of range gives stValueOutOfRange.
    [[nodiscard]] Retcode putField(unsigned fieldNo, std::int16_t value);
    [[nodiscard]] Retcode putField(unsigned fieldNo, std::int32_t value);

    // Makes every field blank.
    [[nodiscard]] Retcode clear();

    unsigned fieldCount() const;
    // Field names as the table file declares them.
    std::string fieldName(unsigned fieldNo) const;
    bool isNumberField(unsigned fieldNo) const;

    Retcode status = stOk;

    // Store internals; the program does not use these.
    struct Value {
        enum Kind : std::uint8_t { blank, integer, text } kind = blank;
        std::int64_t number = 0;
        std::string str;
    };
    const store_detail::TableInfo* table() const { return table_.get(); }
    std::vector<Value>& values() { return values_; }
    const std::vector<Value>& values() const { return values_; }
    // Fields that a lazily filled record has not fetched yet are read from here on first use.
    void setLazySource(const std::shared_ptr<store_detail::RowSource>& source, std::uint64_t loadedMask);
    // Fetches every field a lazily filled record has not fetched yet (before a write).
    [[nodiscard]] Retcode loadAll() const;

private:
    [[nodiscard]] Retcode ensureLoaded(unsigned fieldNo) const;

    std::shared_ptr<const store_detail::TableInfo> table_;
    // A lazily filled record fetches on first read; that is caching, not a change.
    mutable std::vector<Value> values_;
    mutable std::shared_ptr<store_detail::RowSource> lazy_;
    mutable std::uint64_t loadedMask_ = ~std::uint64_t{0};
    // The fields the page that filled this record carried; reading another one tells the
    // source, so that the next page carries it too.
    mutable std::uint64_t pageMask_ = ~std::uint64_t{0};
};

/*
 * Holds one row as typed values and converts them on reading and writing. A record may arrive with
 * some fields not yet loaded; a read then goes through ensureLoaded, which fetches what is missing
 * from the row source, and a write loads the rest first. Two bit masks, bit 0 for field 1, track
 * which values are present and which need no further word to the source. Field numbers start at 1
 * and are checked against values_, which has one entry per table field and is empty when the
 * cursor was not open.
 */
#include "store/engine/brecord.h"

#include "store/engine/bcursor.h"
#include "store/engine/cursorimpl.h"
#include "store/engine/tableinfo.h"
#include "store/engine/utf8.h"

#include <charconv>
#include <cstring>
#include <limits>

using store_detail::TableInfo;

namespace {

bool parseDecimal(std::string_view s, std::int64_t& out)
{
    if (s.empty())
        return false;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars does not accept a leading plus, so it is stepped over here. The test that p
    // reached the end refuses trailing characters: "12a" stops at the "a" and fails.
    if (*b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

// Any bits value other than 16 is checked against the 32-bit range, so callers first make sure
// that the field is a number.
bool fits(std::int64_t v, int bits)
{
    return bits == 16 ? v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max()
                      : v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

BRecord::BRecord(BCursor* cursor)
{
    if (!cursor || !cursor->isOpen || !cursor->impl() || !cursor->impl()->info()) {
        status = stCursorNotOpen;
        return;
    }
    table_ = cursor->impl()->info();
    values_.resize(table_->fields.size());
}

BRecord::~BRecord() = default;
BRecord::BRecord(const BRecord&) = default;
BRecord& BRecord::operator=(const BRecord&) = default;

void BRecord::setLazySource(const std::shared_ptr<store_detail::RowSource>& source, std::uint64_t loadedMask)
{
    if (lazy_ != source)
        lazy_ = source;
    // Without a source every bit is set, so reads take the values as they stand.
    loadedMask_ = lazy_ ? loadedMask : ~std::uint64_t{0};
    pageMask_ = loadedMask_;
}

Retcode BRecord::ensureLoaded(unsigned fieldNo) const
{
    // The shift needs fieldNo in 1 to 64, so callers check the range first.
    const std::uint64_t bit = std::uint64_t{1} << (fieldNo - 1);
    if ((pageMask_ & bit) || !lazy_)
        return stOk;
    if (!(loadedMask_ & bit)) {
        // The missing bits are cut to real fields: 12 fields give the mask 0xFFF. With 64 fields
        // the mask is skipped, because a shift by 64 is undefined. A failed fetch leaves both
        // masks alone, so the next read tries again.
        std::uint64_t missing = ~loadedMask_;
        if (values_.size() < 64)
            missing &= (std::uint64_t{1} << values_.size()) - 1;
        if (Retcode r = lazy_->fetchMissing(values_, missing, fieldNo - 1); r != stOk)
            return r;
        loadedMask_ = ~std::uint64_t{0};
    } else {
        // The value is here already, but the source is told once that this field is used. If
        // fields 1 and 2 came loaded, reading field 3 fetches all the missing ones; the first read
        // of field 4 then comes this way.
        lazy_->want(fieldNo - 1);
    }
    pageMask_ |= bit;
    return stOk;
}

Retcode BRecord::loadAll() const
{
    if (!lazy_ || values_.empty())
        return stOk;
    // One call is enough, since ensureLoaded fetches every missing field, not just the one asked
    // for.
    for (unsigned f = 1; f <= values_.size(); ++f)
        if (!(loadedMask_ & (std::uint64_t{1} << (f - 1))))
            return ensureLoaded(f);
    return stOk;
}

Retcode BRecord::getField(unsigned fieldNo, char* buf, int bufSize, int& blank)
{
    blank = 0;
    if (!buf || bufSize < 1)
        return status = stValueOutOfRange;
    buf[0] = '\0';
    if (fieldNo < 1 || fieldNo > values_.size())
        return status = stNoSuchField;
    if (Retcode r = ensureLoaded(fieldNo); r != stOk)
        return status = r;
    const Value& v = values_[fieldNo - 1];
    // Declared outside the branch because s is only a view and must not outlive the digits it
    // points to.
    std::string number;
    std::string_view s;
    if (v.kind == Value::integer) {
        number = std::to_string(v.number);
        s = number;
    } else {
        s = v.str;   // blank values hold no text
    }
    blank = s.empty() ? 1 : 0;
    std::size_t n = s.size();
    // A cut value still returns stOk. With bufSize 5, "abcé" (5 bytes) starts at n = 4, which is
    // inside the é, and steps back to 3, giving "abc".
    if (n > static_cast<std::size_t>(bufSize - 1)) {
        // Never split a character: step back to the start of the one that did not fit.
        n = static_cast<std::size_t>(bufSize - 1);
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return status = stOk;
}

Retcode BRecord::getField(unsigned fieldNo, std::string& value, int& blank)
{
    blank = 0;
    value.clear();
    if (fieldNo < 1 || fieldNo > values_.size())
        return status = stNoSuchField;
    if (Retcode r = ensureLoaded(fieldNo); r != stOk)
        return status = r;
    const Value& v = values_[fieldNo - 1];
    switch (v.kind) {
    case Value::blank:
        blank = 1;
        break;
    case Value::integer:
        value = std::to_string(v.number);
        break;
    case Value::text:
        value = v.str;
        blank = v.str.empty() ? 1 : 0;
        break;
    }
    return status = stOk;
}

namespace {

template <typename Int>
Retcode readNumber(const BRecord::Value& v, Int& value, int& blank)
{
    std::int64_t n = 0;
    blank = 0;
    // A blank reads as 0 with blank set to 1, so only the flag tells it from a stored 0. Text in a
    // number field is parsed; on a failure value keeps what it had.
    if (v.kind == BRecord::Value::blank || (v.kind == BRecord::Value::text && v.str.empty())) {
        blank = 1;
        value = 0;
        return stOk;
    }
    if (v.kind == BRecord::Value::integer)
        n = v.number;
    else if (!parseDecimal(v.str, n))
        return stValueOutOfRange;
    if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max())
        return stValueOutOfRange;
    value = static_cast<Int>(n);
    return stOk;
}

}  // namespace

Retcode BRecord::getField(unsigned fieldNo, std::int16_t& value, int& blank)
{
    // Read wide and then narrowed, so 40000 gives stValueOutOfRange instead of wrapping to a
    // negative number.
    std::int32_t wide = 0;
    if (getField(fieldNo, wide, blank) != stOk)
        return status;
    if (wide < std::numeric_limits<std::int16_t>::min() || wide > std::numeric_limits<std::int16_t>::max())
        return status = stValueOutOfRange;
    value = static_cast<std::int16_t>(wide);
    return status;
}

Retcode BRecord::getField(unsigned fieldNo, std::int32_t& value, int& blank)
{
    blank = 0;
    if (fieldNo < 1 || fieldNo > values_.size())
        return status = stNoSuchField;
    if (Retcode r = ensureLoaded(fieldNo); r != stOk)
        return status = r;
    return status = readNumber(values_[fieldNo - 1], value, blank);
}

Retcode BRecord::putField(unsigned fieldNo, const char* value)
{
    // A null pointer is stored as a blank field.
    return putField(fieldNo, std::string_view(value ? value : ""));
}

Retcode BRecord::putField(unsigned fieldNo, std::string_view value)
{
    if (fieldNo < 1 || fieldNo > values_.size())
        return status = stNoSuchField;
    // Must come before the store: a later fetch covers every field still marked missing and could
    // overwrite the new value.
    if (Retcode r = loadAll(); r != stOk)
        return status = r;
    const auto& f = table_->fields[fieldNo - 1];
    // Built aside and moved in at the end, so a refused value leaves the field's old content in
    // place.
    Value v;
    if (value.empty()) {
        v.kind = Value::blank;
    } else if (f.bits) {
        std::int64_t n = 0;
        if (!parseDecimal(value, n) || !fits(n, f.bits))
            return status = stValueOutOfRange;
        v.kind = Value::integer;
        v.number = n;
    } else {
        // The width limit counts characters, not bytes: 25 two-byte letters fit a VARCHAR(25)
        // although they take 50 bytes.
        std::size_t chars = 0;
        if (!store_text::utf8Length(value, chars))
            return status = stInvalidText;
        if (chars > static_cast<std::size_t>(f.width))
            return status = stTextTooLong;
        v.kind = Value::text;
        v.str.assign(value);
    }
    values_[fieldNo - 1] = std::move(v);
    return status = stOk;
}

Retcode BRecord::putField(unsigned fieldNo, std::int16_t value)
{
    return putField(fieldNo, static_cast<std::int32_t>(value));
}

Retcode BRecord::putField(unsigned fieldNo, std::int32_t value)
{
    if (fieldNo < 1 || fieldNo > values_.size())
        return status = stNoSuchField;
    const auto& f = table_->fields[fieldNo - 1];
    // A number put into a text field becomes its digits and meets the width check there: 12 in a
    // VARCHAR(1) gives stTextTooLong.
    if (!f.bits)
        return putField(fieldNo, std::string_view(std::to_string(value)));
    if (Retcode r = loadAll(); r != stOk)
        return status = r;
    if (!fits(value, f.bits))
        return status = stValueOutOfRange;
    Value& v = values_[fieldNo - 1];
    v.kind = Value::integer;
    v.number = value;
    // Drops text left from an earlier value, so an integer value carries no stale string.
    v.str.clear();
    return status = stOk;
}

Retcode BRecord::clear()
{
    for (Value& v : values_)
        v = Value{};
    // The source goes too and the masks are filled, otherwise a later read could bring back the
    // old row's values.
    lazy_.reset();
    loadedMask_ = pageMask_ = ~std::uint64_t{0};
    return status = stOk;
}

unsigned BRecord::fieldCount() const { return static_cast<unsigned>(values_.size()); }

std::string BRecord::fieldName(unsigned fieldNo) const
{
    // table_ is tested first because a record made on a closed cursor has none.
    return table_ && fieldNo >= 1 && fieldNo <= table_->fields.size() ? table_->fields[fieldNo - 1].name : "";
}

bool BRecord::isNumberField(unsigned fieldNo) const
{
    return table_ && fieldNo >= 1 && fieldNo <= table_->fields.size() && table_->fields[fieldNo - 1].bits != 0;
}

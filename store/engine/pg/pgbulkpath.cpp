/*
 * Takes a libpq connection URI apart and puts it together again without the parts that must not go
 * on: table= for the parser, passwords for the shown form. split and joined work on views into the
 * caller's string, so the parameters kept stay encoded exactly as written. parsePgTablePath and
 * pgShownPath look in a small per-thread cache first and call parseAnew or shownAnew on a miss.
 * pgTelPath builds on the parser and appends a new, encoded table= to its conninfo.
 */
#include "store/engine/pg/pgbulkpath.h"

#include <array>
#include <string_view>
#include <vector>

namespace store_detail {

namespace {

// Neither prefix begins the other, so at most one matches a path and their order does not matter.
constexpr std::string_view schemes[] = {"postgresql://", "postgres://"};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// libpq's own decoding of a URI's parts: %XX escapes, nothing else.
bool percentDecoded(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: in "a%4" the escape starts at 1, and 1 + 2 reaches the size
        // 3, so the text is refused.
        if (i + 2 >= text.size())
            return false;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // A decoded zero byte (%00) is refused, since the result would end early wherever it is passed
    // on as a C string.
    return out.find('\0') == std::string::npos;
}

// Views into the string given to split, which must outlive them; nothing here is decoded.
struct SplitUri {
    std::string_view scheme, authority, rest;   // rest: "/dbname" or ""
    std::vector<std::string_view> params;       // "key=value" each
};

// After the scheme, "u@h/db?a=1&table=x" gives authority "u@h", rest "/db" and the params "a=1"
// and "table=x". The query is cut off first, so a slash in a parameter's value is not taken for
// the start of the database name.
SplitUri split(std::string_view path)
{
    SplitUri s;
    for (std::string_view scheme : schemes)
        if (path.starts_with(scheme))
            s.scheme = scheme;
    std::string_view tail = path.substr(s.scheme.size());
    const std::size_t query = tail.find('?');
    std::string_view base = tail.substr(0, query);
    const std::size_t slash = base.find('/');
    s.authority = base.substr(0, slash);
    s.rest = slash == std::string_view::npos ? std::string_view() : base.substr(slash);
    if (query != std::string_view::npos) {
        std::string_view q = tail.substr(query + 1);
        while (!q.empty()) {
            const std::size_t amp = q.find('&');
            s.params.push_back(q.substr(0, amp));
            // A trailing '&' adds nothing, but "a=1&&b=2" yields an empty parameter between the
            // two, which joined writes back.
            q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
        }
    }
    return s;
}

std::string_view keyOf(std::string_view param)
{
    return param.substr(0, param.find('='));
}

std::string_view valueOf(std::string_view param)
{
    const std::size_t eq = param.find('=');
    return eq == std::string_view::npos ? std::string_view() : param.substr(eq + 1);
}

bool isKey(std::string_view param, std::string_view key)
{
    // The key is compared decoded, so "t%61ble=x" counts as table=. A key that cannot be decoded
    // equals no name.
    std::string decoded;
    return percentDecoded(keyOf(param), decoded) && decoded == key;
}

// The user part of the authority (before the last '@'), "" when there is none.
std::string_view userInfo(std::string_view authority)
{
    const std::size_t at = authority.rfind('@');
    return at == std::string_view::npos ? std::string_view() : authority.substr(0, at);
}

std::string joined(const SplitUri& s, std::string_view authority, const std::vector<std::string_view>& params)
{
    std::string out = std::string(s.scheme) + std::string(authority) + std::string(s.rest);
    for (std::size_t i = 0; i < params.size(); ++i)
        out += (i == 0 ? "?" : "&") + std::string(params[i]);
    return out;
}

// A cursor is opened per card on the same few paths, and each open parses its path and
// the path shown: the last few are kept (never one that holds a password).
struct ParsedPath {
    std::string path, defaultTable;
    PgTablePath parsed;
};
// Per thread, so no lock is needed; nextParsed goes round the slots, and a fifth path replaces the
// first.
thread_local std::array<ParsedPath, 4> recentParsed;
thread_local std::size_t nextParsed = 0;
thread_local std::array<std::string, 4> recentShown;   // paths shown as they are
thread_local std::size_t nextShown = 0;

Retcode parseAnew(const std::string& path, const std::string& defaultTable, PgTablePath& out, std::string& why);
std::string shownAnew(const std::string& path);

}  // namespace

bool isPgTablePath(const std::string& path)
{
    for (std::string_view scheme : schemes)
        if (std::string_view(path).starts_with(scheme))
            return true;
    return false;
}

Retcode parsePgTablePath(const std::string& path, const std::string& defaultTable, PgTablePath& out,
                         std::string& why)
{
    why.clear();
    // A slot not yet filled has an empty path and is passed over. defaultTable is part of the
    // match because it decides the table of a path without table=.
    for (const ParsedPath& p : recentParsed)
        if (!p.path.empty() && p.path == path && p.defaultTable == defaultTable) {
            out = p.parsed;
            return stOk;
        }
    const Retcode rc = parseAnew(path, defaultTable, out, why);
    // Only successes are kept, so a refused path is parsed again and why is filled in anew.
    if (rc == stOk)
        recentParsed[nextParsed++ % recentParsed.size()] = ParsedPath{path, defaultTable, out};
    return rc;
}

namespace {

// out is written only at the end, so a failure leaves it as it was.
Retcode parseAnew(const std::string& path, const std::string& defaultTable, PgTablePath& out, std::string& why)
{
    if (!isPgTablePath(path)) {
        why = "not a postgresql:// address";
        return stBadPath;
    }
    const SplitUri s = split(path);
    if (userInfo(s.authority).find(':') != std::string_view::npos) {
        why = "a password does not belong in the path, which other users of the machine can see; give it in "
              "~/.pgpass, the file PGPASSFILE names, a service file or PGPASSWORD";
        return stBadPath;
    }
    std::vector<std::string_view> kept;
    std::string table;
    bool named = false;
    for (std::string_view param : s.params) {
        if (isKey(param, "password")) {
            why = "a password does not belong in the path, which other users of the machine can see; give it in "
                  "~/.pgpass, the file PGPASSFILE names, a service file or PGPASSWORD";
            return stBadPath;
        }
        if (!isKey(param, "table")) {
            kept.push_back(param);
            continue;
        }
        if (named) {
            why = "table= is given twice";
            return stBadPath;
        }
        named = true;
        // A bare "table" without '=' has an empty value and ends here too.
        if (!percentDecoded(valueOf(param), table) || table.empty()) {
            why = "table= names no table";
            return stBadPath;
        }
    }
    out.conninfo = joined(s, s.authority, kept);
    out.table = named ? table : defaultTable;
    return stOk;
}

}  // namespace

std::string pgTelTableOf(const std::string& cardsTable)
{
    return cardsTable == pgDefaultCardsTable ? std::string("tel") : cardsTable + "_tel";
}

std::string pgTelPath(const std::string& cardsPath)
{
    PgTablePath cards;
    std::string why;
    if (parsePgTablePath(cardsPath, pgDefaultCardsTable, cards, why) != stOk)
        return {};
    std::string tel;
    // Bytes outside this plain set become %XX, so that the name comes back unchanged when the path
    // is parsed: "a&b" is written "a%26b". The detour through unsigned char is needed because a
    // negative char would index outside hex.
    for (const char c : pgTelTableOf(cards.table)) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' || c == '-' ||
            c == '.')
            tel += c;
        else {
            constexpr const char* hex = "0123456789ABCDEF";
            tel += '%';
            tel += hex[u >> 4];
            tel += hex[u & 15];
        }
    }
    // The parser has taken table= out, so the one added here does not count as a second; it
    // follows '?' when no other parameter was left.
    return cards.conninfo + (cards.conninfo.find('?') == std::string::npos ? "?" : "&") + "table=" + tel;
}

std::string pgShownPath(const std::string& path)
{
    if (!isPgTablePath(path))
        return path;
    for (const std::string& p : recentShown)
        if (p == path)
            return path;
    std::string shown = shownAnew(path);
    // Kept only when nothing had to be left out, so a hit can return the path itself.
    if (shown == path)
        recentShown[nextShown++ % recentShown.size()] = path;
    return shown;
}

namespace {

std::string shownAnew(const std::string& path)
{
    const SplitUri s = split(path);
    std::string authority(s.authority);
    const std::string_view user = userInfo(s.authority);
    // "bob:pw@h" becomes "bob" plus what follows the user part, "@h".
    if (const std::size_t colon = user.find(':'); colon != std::string_view::npos)
        authority = std::string(user.substr(0, colon)) + std::string(s.authority.substr(user.size()));
    std::vector<std::string_view> kept;
    for (std::string_view param : s.params)
        if (!isKey(param, "password"))
            kept.push_back(param);
    return joined(s, authority, kept);
}

}  // namespace

}  // namespace store_detail

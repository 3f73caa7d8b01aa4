/*
 * Generates made-up address cards, with their phone and mail entries, from a seeded 64-bit state.
 * The tables hold the raw material: next() picks a person and a place, fills the text fields from
 * them with random gaps, then builds one to four entries that reuse the same name and dialling
 * prefix. One of those entries is the default, and its number is copied back into the card, so the
 * entries have to exist before the card is written out. State carries over from one call to the
 * next, which makes a card depend on the seed and on what was drawn before it.
 */
#include "tools/tables/sampledata.h"

#include "store/cards/cardsteps.h"

#include <array>
#include <iterator>

namespace {

// A name as shown, and the plain ASCII form that e-mail addresses are made of.
struct Name {
    const char* shown;
    // Lower case without spaces, apostrophes or accents. One byte per character matters, because
    // next() cuts this form by bytes to shorten addresses; a cut in the shown form could split a
    // UTF-8 letter such as the one starting "Łukasz".
    const char* plain;
};

// Rows are picked by index, so inserting or reordering them changes which cards a given seed
// yields. The same goes for the other tables.
constexpr Name firstNames[] = {
    {"Anna", "anna"},         {"Bob", "bob"},           {"Carla", "carla"},       {"David", "david"},
    {"Eva", "eva"},           {"François", "francois"}, {"Günther", "guenther"},  {"Hélène", "helene"},
    {"Ingrid", "ingrid"},     {"José", "jose"},         {"Karin", "karin"},       {"Łukasz", "lukasz"},
    {"Marta", "marta"},       {"Nils", "nils"},         {"Øyvind", "oyvind"},     {"Paul", "paul"},
    {"Quentin", "quentin"},   {"Renée", "renee"},       {"Søren", "soren"},       {"Tomás", "tomas"},
    {"Ursula", "ursula"},     {"Vera", "vera"},         {"Wojciech", "wojciech"}, {"Xavier", "xavier"},
    {"Yvonne", "yvonne"},     {"Zoë", "zoe"},           {"Mohammed", "mohammed"}, {"Aiko", "aiko"},
    {"Chen", "chen"},         {"Priya", "priya"},       {"Olga", "olga"},         {"Pierre", "pierre"},
    {"Lucía", "lucia"},       {"Jörg", "joerg"},        {"Émile", "emile"},       {"Siobhán", "siobhan"},
    {"Margaret", "margaret"}, {"John", "john"},         {"Linda", "linda"},       {"Michael", "michael"},
    {"Sarah", "sarah"},       {"Thomas", "thomas"},     {"Ana-Maria", "anamaria"}, {"Kai", "kai"},
};

constexpr Name surnames[] = {
    {"Smith", "smith"},         {"Stone", "stone"},           {"Müller", "mueller"},     {"Novák", "novak"},
    {"García", "garcia"},       {"Dubois", "dubois"},         {"Rossi", "rossi"},        {"Jansen", "jansen"},
    {"Nowak", "nowak"},         {"Kowalski", "kowalski"},     {"O'Brien", "obrien"},     {"Johansson", "johansson"},
    {"Andersen", "andersen"},   {"Lefèvre", "lefevre"},       {"Schmidt", "schmidt"},    {"Fischer", "fischer"},
    {"Weber", "weber"},         {"Tanaka", "tanaka"},         {"Nguyen", "nguyen"},      {"Kim", "kim"},
    {"Silva", "silva"},         {"Costa", "costa"},           {"Popescu", "popescu"},    {"Horvat", "horvat"},
    {"Virtanen", "virtanen"},   {"Černý", "cerny"},           {"Østergaard", "ostergaard"}, {"Ibáñez", "ibanez"},
    {"van der Berg", "vanderberg"}, {"de la Cruz", "delacruz"}, {"MacLeod", "macleod"},  {"Brown", "brown"},
    {"Wilson", "wilson"},       {"Taylor", "taylor"},         {"Łukasiewicz", "lukasiewicz"}, {"Ek", "ek"},
};

constexpr const char* companies[] = {
    "Acme Trading Ltd.", "Nordlicht GmbH", "Café Müller", "Blue Harbour Shipping", "Smith & Sons",
    "Ringlore Software", "Boulangerie Dupont", "Società Italiana Vetri", "Kowalski Transport Sp. z o.o.",
    "Tanaka Electronics", "Svensk Möbelhandel AB", "Greenfield Veterinary Clinic",
    "International Association of Telephone Card File Collectors & Friends",
};

// Each begins with a space because it is appended directly to a surname, as in "Weber GmbH".
constexpr const char* companySuffixes[] = {" & Partners", " GmbH", " Ltd.", " S.A.", " Consulting", " Bakery",
                                           " Plumbing", " & Co."};

constexpr const char* titles[] = {"Dr.",           "Prof.",          "Sales Manager", "Head of Purchasing",
                                  "Dipl.-Ing.",    "Managing Director", "Chef de cuisine", "Office Manager",
                                  "Notary",        "Lic. iur."};

constexpr const char* streets[] = {"Main Street", "Hauptstraße", "Rue de la Paix", "Baker Street", "Via Roma",
                                   "Calle Mayor", "Kungsgatan",  "ulica Długa",    "High Street", "Avenida Paulista",
                                   "Bahnhofstrasse"};

// Unknown parts are empty strings, not null: next() assigns these pointers to std::string and
// walks postal up to its terminator.
struct Place {
    const char* city;
    const char* province;
    const char* country;
    const char* postal;     // '#' becomes a digit
    // Ends in its own separator, since the random digits follow immediately: "555-" and "0199"
    // give "555-0199".
    const char* dialling;   // start of a number there
};

constexpr Place places[] = {
    {"Springfield", "Illinois", "USA", "627##", "+1 217 555 "},
    {"München", "Bayern", "Germany", "80###", "+49 89 "},
    {"Zürich", "ZH", "Switzerland", "80##", "+41 44 "},
    {"Toronto", "Ontario", "Canada", "M5V #K#", "+1 416 555 "},
    {"London", "", "United Kingdom", "SW1A #AA", "+44 20 7946 "},
    {"Paris", "Île-de-France", "France", "750##", "+33 1 "},
    {"Kraków", "Małopolskie", "Poland", "3#-###", "+48 12 "},
    {"Göteborg", "Västra Götaland", "Sweden", "41# ##", "+46 31 "},
    {"Sevilla", "Andalucía", "Spain", "410##", "+34 954 "},
    {"Melbourne", "Victoria", "Australia", "3###", "+61 3 "},
    {"Ōsaka", "", "Japan", "5##-####", "+81 6 "},
    {"São Paulo", "SP", "Brazil", "0####-###", "+55 11 "},
    {"Springfield", "", "", "", "555-"},
};

constexpr const char* notes[] = {
    "Met at the trade fair.\nPrefers e-mail.",
    "Birthday 12 March",
    "Call after 10:00\nAsk for the sales department\nNever on Fridays",
    "Key account — yearly visit in spring.",
    "Spricht nur Deutsch.",
    "Old number still rings through until the end of the year.",
    "Déjà vu: second card for the same firm, keep both.",
    "Delivery address differs:\nRear entrance, loading bay 3",
};

constexpr const char* voiceDescriptions[] = {"Home", "Office", "Mobile", "Direct", "Reception", "Car",
                                             "Private", "Switchboard", "Hotline", "Büro"};
constexpr const char* faxDescriptions[] = {"Office fax", "Fax", "Home fax", "Fax orders"};
constexpr const char* mailDescriptions[] = {"Work", "Private", "Newsletter", "Sales", "Support"};
constexpr const char* otherDescriptions[] = {"Pager", "Telex", "Modem", "ISDN", "Answering mach."};
constexpr const char* mailDomains[] = {"example.com", "example.org", "mail.example", "post.example"};

// Takes the array by reference so that its length is deduced; a plain pointer does not compile.
// Draw ranges thus follow the tables when rows are added.
template <typename T, std::size_t N>
constexpr std::size_t count(const T (&)[N])
{
    return N;
}

}  // namespace

// XOR with a constant is one-to-one, so different seeds start from different states.
SampleCards::SampleCards(unsigned seed) : state_(0x9E3779B97F4A7C15ull ^ seed) {}

// splitmix64: small, fast and the same everywhere, unlike the standard distributions.
std::uint64_t SampleCards::draw()
{
    // The sum wraps modulo 2^64. As the increment is odd, the state passes through all 2^64 values
    // before it repeats.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Returns text so that leading zeros survive, as in "0042"; n of zero or less gives an empty
// string.
std::string SampleCards::digits(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + below(10));
    return s;
}

// Overwrites card and tels completely, so the caller can reuse both from card to card.
void SampleCards::next(std::int32_t cardNo, bulkload::CardValues& card, std::vector<bulkload::TelValues>& tels)
{
    const Name& first = firstNames[below(count(firstNames))];
    const Name& last = surnames[below(count(surnames))];
    const Place& place = places[below(count(places))];

    // Index is field number minus 2. What is not filled below stays empty and still replaces the
    // old text in the card. t[3] waits until the entries are built.
    std::array<std::string, 11> t;   // fields 2..12
    std::string& firstName = t[0];
    std::string& surname = t[1];
    std::string& company = t[2];
    std::string& address = t[4];
    std::string& city = t[5];
    std::string& province = t[6];
    std::string& postal = t[7];
    std::string& country = t[8];
    std::string& note = t[9];
    std::string& title = t[10];

    firstName = first.shown;
    // Even when the surname is left out, last still feeds the company name and the mail addresses.
    if (!chance(8))
        surname = last.shown;
    // The second chance applies only where the first fails. Read as percentages, 25 of 100 cards
    // get a listed company, 20% of the other 75, or 15, get one made from the surname, and 60 get
    // none.
    if (chance(25))
        company = companies[below(count(companies))];
    else if (chance(20))
        company = std::string(last.shown) + companySuffixes[below(count(companySuffixes))];
    if (chance(30))
        title = titles[below(count(titles))];
    if (!chance(10))
        address = std::to_string(1 + below(250)) + " " + streets[below(count(streets))];
    city = place.city;
    province = place.province;
    country = place.country;
    // Only '#' is replaced, other characters are copied: "M5V #K#" can become "M5V 4K7". An empty
    // pattern gives an empty code.
    for (const char* p = place.postal; *p; ++p)
        postal += *p == '#' ? static_cast<char>('0' + below(10)) : *p;
    if (chance(25))
        note = notes[below(count(notes))];

    // The second below(100) is a new draw, made only if the first is 40 or more. That gives one
    // entry in 40% of cases, two in 36% (60% of 60%), and three or four in 12% each.
    const int entries = 1 + static_cast<int>(below(100) < 40 ? 0 : below(100) < 60 ? 1 : below(2) + 2);
    // Zero-based, unlike entryNo, and always below entries, so exactly one entry is marked "Y".
    const int defaultEntry = static_cast<int>(below(static_cast<std::size_t>(entries)));
    tels.clear();
    for (int i = 0; i < entries; ++i) {
        bulkload::TelValues tel;
        tel.entryNo = static_cast<std::int16_t>(i + 1);
        tel.cardNo = cardNo;
        const std::size_t roll = i == 0 ? below(10) : below(100) % 10;
        // Of ten equally likely rolls, six give 'v', one 'f', two 'e' and one 'o'.
        const char kind = roll < 6 ? 'v' : roll < 7 ? 'f' : roll < 9 ? 'e' : 'o';
        tel.kind = std::string(1, kind);
        // Draws again until no earlier entry of this card has the same kind and number. The first
        // entry has nothing to clash with and passes at once.
        for (;;) {
            if (kind == 'e') {
                const std::string domain = mailDomains[below(count(mailDomains))];
                tel.number = std::string(first.plain) + "." + last.plain + "@" + domain;
                if (tel.number.size() > 25)
                    tel.number = std::string(1, first.plain[0]) + "." + last.plain + "@" + domain;
                if (tel.number.size() > 25 || i > 0)
                    tel.number = std::string(last.plain).substr(0, 8) + digits(3) + "@" + domain;
            } else {
                tel.number = std::string(place.dialling) + digits(kind == 'o' ? 6 : 4);
            }
            bool clash = false;
            for (const auto& other : tels)
                clash = clash || (other.number == tel.number && other.kind == tel.kind);
            if (!clash)
                break;
        }
        // Decided after the loop, so retries for a number don't affect it. Otherwise the
        // description stays as the new TelValues had it.
        if (!chance(15)) {
            switch (kind) {
            case 'v': tel.description = voiceDescriptions[below(count(voiceDescriptions))]; break;
            case 'f': tel.description = faxDescriptions[below(count(faxDescriptions))]; break;
            case 'e': tel.description = mailDescriptions[below(count(mailDescriptions))]; break;
            default: tel.description = otherDescriptions[below(count(otherDescriptions))]; break;
            }
        }
        tel.isDefault = i == defaultEntry ? "Y" : "N";
        tels.push_back(std::move(tel));
    }

    // Must follow the loop, because the default can be any entry, including a mail address.
    t[3] = tels[static_cast<std::size_t>(defaultEntry)].number;   // field 5, Tel
    card.cardNo = cardNo;
    // The copy in field 5 goes through raiseFirstLetter too, while the entry in tels keeps its
    // number as built. The moves empty t, so the references above are of no use after this.
    for (std::size_t i = 0; i < t.size(); ++i)
        card.texts[i] = cardsteps::raiseFirstLetter(std::move(t[i]));
}

// The export's bytes, pinned: a small card file written in every format must match the
// files kept beside this test byte for byte, so that work on the export's speed cannot
// change what other programs read.
#include "tests/support/tablefixture.h"
#include "transfer/export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Cards that take every path of the writers: escaping, folding, quoted-printable,
// formula guards, every kind of entry with type words, labels and a default that is
// not the first, the labelled lines of Notes that go back as properties, a firm with no
// name, a card with no entry, a gap in the card numbers and an entry of no card.
void fillFixture(TableDir& dir)
{
    CardRow zoe = cardRow(1, "Zoë", "Ångström-Łukasiewicz", "Ça va, Bäckerei; \"Zum Löwen\" \\ GmbH");
    zoe.tel = "+49 30 1234-567";
    zoe.address = "Hauptstraße 5, Hinterhaus";
    zoe.city = "Köln";
    zoe.province = "NRW";
    zoe.postalCode = "50667";
    zoe.country = "Deutschland";
    zoe.notes = "Erste Zeile; mit Semikolon\nZweite, mit Komma\r\n\nC:\\new\\table = 100% ok — 東京\tTab ";
    zoe.title = "Geschäftsführerin";

    CardRow wide = cardRow(2, std::string(30, 'W'), "X" + std::string(23, 'x') + "é", std::string(70, ','));
    wide.notes = std::string(150, 'n') + "東京" + std::string(70, ';') + "\\";
    wide.title = "=SUM(A1:A9)";
    wide.address = "'quoted', \"really\"";
    wide.tel = "Wide@example.org";

    CardRow labelled = cardRow(3, "Bob", "Stone", "Stone & Sons");
    labelled.title = "Mason";
    labelled.tel = "555-0100";
    labelled.notes = "Name: Dr. Robert Stone Jr.\nName prefix: Dr.\nName suffix: Jr.\nNickname: Bobby\n"
                     "URL: https://x.example/a,b;c\nBirthday: 1970-01-02\n"
                     "Label of 555-0100: Workshop behind the house\nLabel of 999: no such entry\nA plain line";
    CardRow further = cardRow(5, "Rob", "", "Quarry");
    further.title = "Foreman";
    further.city = "Bath";
    further.tel = "555-0150";
    further.notes = "Company: Quarry Ltd\nTitle: Owner\nAddress (Work): 1 Pit Lane; Bath; ; BA1; UK\n"
                    "Address (Holiday house): Cove; Looe\nIMPP: xmpp:bob.stone.of.bath@chat.example.org\n"
                    "E-mail (Work): robert.stone.the.younger@domain.example";

    CardRow firm = cardRow(4, "", "", "Acme Corp.");
    firm.tel = "-0800 123";
    dir.addCards({zoe, wide, labelled, firm, further, cardRow(7, "Nobody")});
    dir.addTels({
        telRow(1, 1, "+49 221 555", "v", "Home"),
        telRow(2, 1, "+49 30 1234-567", "v", "Work Cell", true),
        telRow(3, 1, "+49 221 556", "f", "Büro-Fax"),
        telRow(4, 1, "zoë@example.de", "e", ""),
        telRow(5, 1, "*99#", "o", "Pager"),
        telRow(6, 1, "tel:+49 221 557", "o", ""),
        telRow(7, 1, "+49 221 555", "f", "Home"),
        telRow(1, 2, "wide@example.org", "e", "Work", true),
        telRow(2, 2, std::string(25, '9'), "v", "Privat, a;b\\c"),
        telRow(1, 3, "555-0100", "v", "Workshop behind", true),
        telRow(2, 3, "@stone", "o", "Mobile"),
        telRow(1, 4, "-0800 123", "v", "Main", true),
        telRow(1, 5, "555-0150", "v", "", true),
        telRow(1, 6, "555-0160", "v", "Orphan"),
    });
}

TEST(ExportBytes, EveryFormatWritesTheKeptFileByteForByte)
{
    TableDir source;
    fillFixture(source);
    const struct {
        ExportFormat format;
        const char* file;
    } cases[] = {
        {ExportFormat::vcard4, "fixture-4.0.vcf"},
        {ExportFormat::vcard3, "fixture-3.0.vcf"},
        {ExportFormat::vcard21, "fixture-2.1.vcf"},
        {ExportFormat::csv, "fixture.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = source.dir + "/" + c.file;
        ExportSummary summary;
        std::string error;
        ASSERT_EQ(exportTables(source.cardsPath, c.format, out, summary, error), stOk) << error;
        EXPECT_EQ(summary.cards, 6);
        EXPECT_EQ(summary.entries, 13);
        const std::string kept = fileBytes(std::string(EXPORT_DATA_DIR) + "/" + c.file);
        const std::string written = fileBytes(out);
        if (written != kept) {
            // Left where a deliberate change can be looked at and copied over.
            const std::string actual = ::testing::TempDir() + c.file;
            std::ofstream(actual, std::ios::binary) << written;
            ADD_FAILURE() << "written bytes differ from the kept file; they are in " << actual;
            EXPECT_EQ(written, kept);
        }
    }
}

}  // namespace

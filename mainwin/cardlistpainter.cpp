/*
 * Measures each card's text before painting it, so that a block which would cross the bottom edge
 * starts on a fresh page. paintCardList opens the painter and feeds the cards in order to a
 * PageWriter, which keeps the writing position y_ and answers false when the printer refuses a new
 * page. Progress is asked before each card, and a stop aborts the job. The painter must have begun
 * before the PageWriter is made, because its constructor already paints the first heading.
 */
#include "mainwin/cardlistpainter.h"

#include "winkit/platform.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

class PageWriter {
public:
    PageWriter(QPrinter& printer, QPainter& painter, const QString& heading)
        : printer_(printer), painter_(painter), heading_(heading),
          body_(QStringLiteral("Sans Serif"), 10), bold_(body_), small_(body_)
    {
        bold_.setBold(true);
        small_.setPointSize(8);
        page_ = printer.pageLayout().paintRectPixels(printer.resolution());
        // The painter's origin is the corner of the printable area, so a margin offset kept here
        // would count twice.
        page_.moveTo(0, 0);
        // Measured against the printer, whose resolution decides how many pixels a line takes.
        lineHeight_ = QFontMetrics(body_, &printer).lineSpacing();
        gap_ = lineHeight_ / 2;
        indent_ = QFontMetrics(body_, &printer).horizontalAdvance(QStringLiteral("MMMM"));
        beginPage();
    }

    // Paints one card's block, on a new page when it does not fit on this one.
    bool card(const ListedCard& card)
    {
        QStringList lines;
        // The company stands in the name line of a card that has no name.
        const bool named = !card.firstName.empty() || !card.surname.empty();
        std::string second = card.title;
        // On a named card, "Clerk" and "Mill" give "Clerk, Mill"; either one alone stands without
        // the comma.
        if (named && !card.company.empty())
            second += (second.empty() ? "" : ", ") + card.company;
        if (!second.empty())
            lines << text(second);
        if (!card.tel.empty())
            lines << QStringLiteral("Tel: ") + text(card.tel);
        for (const std::string& line : card.address)
            lines << text(line);
        // The 1 is the name line: with three further lines, a line height of 40 and a gap of 20,
        // this is 40 * 4 + 20 = 180.
        const int height = lineHeight_ * (1 + static_cast<int>(lines.size())) + gap_;
        // Without y_ > top_, a block taller than a page would leave an empty page before it.
        if (y_ + height > bottom_ && y_ > top_) {
            if (!printer_.newPage())
                return false;
            beginPage();
        }
        painter_.setFont(bold_);
        const QString number = QStringLiteral("%1").arg(card.cardNo);
        const int numberWidth = QFontMetrics(body_, &printer_).horizontalAdvance(number + QStringLiteral("   "));
        line(text(listedName(card)), 0, page_.width() - numberWidth);
        painter_.setFont(body_);
        // line() has already moved y_ down, so the number goes back one line height to stand
        // beside the name.
        painter_.drawText(QRect(page_.left(), y_ - lineHeight_, page_.width(), lineHeight_),
                          Qt::AlignRight | Qt::AlignTop, number);
        for (const QString& l : lines)
            line(l, indent_, page_.width() - indent_);
        y_ += gap_;
        return true;
    }

private:
    void beginPage()
    {
        ++pageNo_;
        painter_.setFont(small_);
        const int smallHeight = QFontMetrics(small_, &printer_).lineSpacing();
        painter_.drawText(QRect(page_.left(), page_.top(), page_.width(), smallHeight), Qt::AlignLeft, heading_);
        painter_.drawText(QRect(page_.left(), page_.top(), page_.width(), smallHeight), Qt::AlignRight,
                          QStringLiteral("Page %1").arg(pageNo_));
        // The second small line height leaves a blank strip under the heading.
        top_ = page_.top() + smallHeight * 2;
        bottom_ = page_.bottom();
        y_ = top_;
    }

    void line(const QString& s, int x, int width)
    {
        // Measures with the font now set on the painter, so card() must set bold_ or body_ before
        // it calls here.
        const QFontMetrics metrics(painter_.font(), &printer_);
        painter_.drawText(QRect(page_.left() + x, y_, width, lineHeight_), Qt::AlignLeft | Qt::AlignTop,
                          metrics.elidedText(s, Qt::ElideRight, width));
        y_ += lineHeight_;
    }

    QPrinter& printer_;
    QPainter& painter_;
    QString heading_;
    QFont body_, bold_, small_;
    QRect page_;
    int lineHeight_ = 0, gap_ = 0, indent_ = 0;
    int top_ = 0, bottom_ = 0, y_ = 0, pageNo_ = 0;
};

}  // namespace

bool paintCardList(QPrinter& printer, const std::string& heading, const std::vector<ListedCard>& cards,
                   wk::Progress& progress, bool& stopped)
{
    stopped = false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PageWriter pages(printer, painter, text(heading));
    const auto total = static_cast<std::int64_t>(cards.size());
    for (std::int64_t i = 0; i < total; ++i) {
        if (!progress.step(i, total)) {
            stopped = true;
            // A printer drops the job; a PDF engine cannot, and half a list is no use.
            printer.abort();
            // Ending the painter finishes the output, so it comes before the file is removed.
            painter.end();
            if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
                QFile::remove(printer.outputFileName());
            return false;
        }
        if (!pages.card(cards[static_cast<std::size_t>(i)])) {
            painter.end();
            return false;
        }
    }
    // Every card is painted by now, so a stop answered here is ignored.
    progress.step(total, total);
    return painter.end();
}

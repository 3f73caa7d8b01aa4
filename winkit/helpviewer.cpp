#include "winkit/helpviewer.h"

#include "winkit/helpfile.h"

#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace wk {

namespace {
QPointer<HelpViewer> viewer;
}

HelpViewer::HelpViewer() : QWidget(nullptr, Qt::Window), browser_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Help is a companion of the program's windows: an open viewer must not keep the
    // program running once the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Ringlore Help"));
    browser_->setOpenExternalLinks(true);
    browser_->setAccessibleName(QStringLiteral("Help text"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(560, 480);
}

HelpViewer* HelpViewer::instance() { return viewer.data(); }

bool HelpViewer::open(const QString& path, const QString& topic)
{
    if (path != path_) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        browser_->setHtml(QString::fromUtf8(file.readAll()));
        path_ = path;
    }
    // Room after the last topic, so that it too can be scrolled to the top of the view
    // instead of showing the end of the topic before it.
    QTextFrame* root = browser_->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const int room = std::max(browser_->viewport()->height(), height());
    if (format.bottomMargin() < room) {
        format.setBottomMargin(room);
        root->setFrameFormat(format);
    }
    topic_ = topic;
    browser_->scrollToAnchor(topic);
    return true;
}

void showHelp(QWidget* owner, HelpCommand command, int context)
{
    const QString topic = command == HelpCommand::index ? QStringLiteral("index")
                                                        : QString::number(context);
    const HelpFileSearch search = findHelpFile();
    bool shown = false;
    if (!search.path.isEmpty()) {
        const bool fresh = viewer.isNull();
        if (fresh)
            viewer = new HelpViewer;
        shown = viewer->open(search.path, topic);
        if (shown) {
            viewer->show();
            viewer->raise();
            viewer->activateWindow();
        } else if (fresh) {
            delete viewer.data();
        }
    }
    if (!shown) {
        QString text = QStringLiteral("Cannot open the help file %1.\nIt was looked for in:")
                           .arg(QString::fromLatin1(helpFileName));
        for (const QString& place : search.lookedIn)
            text += QStringLiteral("\n") + place;
        messageBox(owner, text.toStdString(), "Help", Buttons::ok, Icon::exclamation);
    }
}

void closeHelpViewer() { delete viewer.data(); }

}  // namespace wk

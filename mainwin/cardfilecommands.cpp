// The File menu's card files: New Card File..., Open Card File... and the last few
// opened. Opening one gives the window a new store session on it, set up as at start-up;
// the old session goes, and with it every record lock it held.
#include "mainwin/cardswindow.h"

#include "errorcheck/errorcheck.h"
#include "mainwin/cardfilemaker.h"
#include "mainwin/recentfiles.h"
#include "winkit/platform.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QString>

#include <memory>
#include <sys/stat.h>

namespace {

const char* const cardFileFilter = "Card files (*.DB *.db);;All files (*)";

// Where a file dialog starts: the open card file's folder.
std::string folderOf(const CardFile& file)
{
    return QFileInfo(QString::fromStdString(file.cardsPath())).absolutePath().toStdString();
}

// A name typed without an extension is given the tables' own.
std::string withTableExtension(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.fileName().contains(QLatin1Char('.')) ? path : path + ".DB";
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// "&1 /home/a/CARDS.DB": an ampersand of the path is shown, not taken as a mnemonic.
QString recentText(int index, const std::string& path)
{
    QString shown = QString::fromStdString(path);
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

}  // namespace

void TCardsWindow::CmNewCardFile()
{
    std::string path = wk::saveFileName(this, "New Card File", folderOf(cardFile), cardFileFilter);
    if (path.empty())
        return;
    path = withTableExtension(path);
    std::string error;
    if (makeCardFile(path, false, error) != stOk) {
        wk::messageBox(this, error, "New Card File", wk::Buttons::ok, wk::Icon::stop);
        return;
    }
    openCardFile(CardFile(path), true);
}

void TCardsWindow::CmOpenCardFile()
{
    const std::string path = wk::openFileName(this, "Open Card File", folderOf(cardFile), cardFileFilter);
    if (!path.empty())
        openCardFile(CardFile(path), false);
}

void TCardsWindow::CmRecentFile(int index)
{
    const std::vector<std::string> recent = TRecentFiles::load();
    if (index < 0 || index >= static_cast<int>(recent.size()))
        return;
    const std::string& path = recent[static_cast<std::size_t>(index)];
    if (!exists(path)) {
        TRecentFiles::remove(path);
        showRecentFiles();
        wk::messageBox(this, "The card file " + path + " is no longer there.\nIt has been taken off the list.",
                       "Ringlore", wk::Buttons::ok, wk::Icon::exclamation);
        return;
    }
    openCardFile(CardFile(path), false);
}

bool TCardsWindow::openCardFile(const CardFile& file, bool isNew)
{
    // Tried on a session of its own first: a file that does not open leaves the open
    // card file as it was, and the error names the file that failed.
    {
        BEngine trialEngine(bEngineShared);
        BDatabase trialDatabase(watchWaits(trialEngine));
        BCursor cards(&trialDatabase, file.cardsPath().c_str(), 0, 0);
        BCursor tel(&trialDatabase, file.telPath().c_str(), 0, 0);
        ++reportDepth;
        const bool opens = windowCheckError(this, trialEngine, trialEngine.status)
                           && windowCheckError(this, trialEngine, trialDatabase.status)
                           && windowCheckError(this, trialEngine, cards.status)
                           && windowCheckError(this, trialEngine, tel.status);
        --reportDepth;
        if (!opens)
            return false;
    }
    reopenStore(file);
    cardFileIsNew = isNew;
    const bool ready = setUpCardFile();
    cardFileIsNew = false;
    return ready;
}

// The store objects are members that the commands and dialogs name directly: they are
// made again in their places, in the order of the constructor, after the old ones have
// gone in the order of the destructor.
void TCardsWindow::reopenStore(const CardFile& file)
{
    stopRefreshTimer();
    refreshEnabled = false;
    storeReady_ = false;
    closeStore();
    std::destroy_at(&scanCursor);
    std::destroy_at(&findCursor);
    std::destroy_at(&letterAnchor);
    std::destroy_at(&letterCursor);
    std::destroy_at(&database);
    std::destroy_at(&engine);
    cardFile = file;
    std::construct_at(&engine, bEngineShared);
    std::construct_at(&database, watchWaits(engine));
    std::construct_at(&letterCursor, &database, cardFile.cardsPath().c_str(), 0, 0);
    std::construct_at(&letterAnchor, &database, cardFile.cardsPath().c_str(), 0, 0);
    std::construct_at(&findCursor, &database, cardFile.cardsPath().c_str(), 0, 0);
    std::construct_at(&scanCursor, &database, cardFile.cardsPath().c_str(), 0, 0);
    clearCard();
}

// Nothing of the last card file stays on show.
void TCardsWindow::clearCard()
{
    shownCardNo = 0;
    for (TStatic* text : {firstNameText.get(), surnameText.get(), titleText.get(), companyText.get(),
                          addressText.get(), telNoText.get(), notesText.get(), totalCardsText.get(),
                          totalHitsText.get()})
        text->setText("");
}

bool TCardsWindow::hasCardFile(const char* caption)
{
    if (storeReady_)
        return true;
    wk::messageBox(this, statusText(stNoCardFile), caption, wk::Buttons::ok, wk::Icon::exclamation);
    return false;
}

// The menu's slots for the recent files, filled from the list; empty slots are hidden.
void TCardsWindow::showRecentFiles()
{
    if (!menuBar())
        return;
    const std::vector<std::string> recent = TRecentFiles::load();
    for (int k = 0; k < TRecentFiles::capacity; ++k) {
        auto* action = menuBar()->findChild<QAction*>(QStringLiteral("cmd%1").arg(cmFileRecent + k));
        if (!action)
            continue;
        const bool used = k < static_cast<int>(recent.size());
        action->setVisible(used);
        if (used)
            action->setText(recentText(k, recent[static_cast<std::size_t>(k)]));
    }
}

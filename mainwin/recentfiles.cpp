#include "mainwin/recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace {

const QString key = QStringLiteral("recent/cardFiles");

// The card file addLater put first and no write has saved yet.
QString pending;

QString absolute(const std::string& cardsPath)
{
    return QDir::cleanPath(QFileInfo(QString::fromStdString(cardsPath)).absoluteFilePath());
}

QStringList withFirst(QStringList list, const QString& path)
{
    list.removeAll(path);
    list.prepend(path);
    return list.mid(0, TRecentFiles::capacity);
}

QStringList stored()
{
    QSettings settings(QString::fromStdString(TRecentFiles::settingsPath()), QSettings::IniFormat);
    QStringList list = settings.value(key).toStringList();
    list.removeAll(QString());
    return list.mid(0, TRecentFiles::capacity);
}

void store(const QStringList& list)
{
    QSettings settings(QString::fromStdString(TRecentFiles::settingsPath()), QSettings::IniFormat);
    settings.setValue(key, list);
}

// Most starts open the card file already first in the list. Writing it anyway would cost
// the settings file's lock and two waits for the disk, for the same list.
void putFirst(const QString& path)
{
    const QStringList old = stored();
    const QStringList now = withFirst(old, path);
    if (now != old)
        store(now);
}

}  // namespace

std::string TRecentFiles::settingsPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("ringlore/ringlore.conf")).toStdString();
}

std::vector<std::string> TRecentFiles::load()
{
    std::vector<std::string> paths;
    for (const QString& path : pending.isEmpty() ? stored() : withFirst(stored(), pending))
        paths.push_back(path.toStdString());
    return paths;
}

void TRecentFiles::add(const std::string& cardsPath)
{
    flush();
    putFirst(absolute(cardsPath));
}

void TRecentFiles::addLater(const std::string& cardsPath)
{
    flush();
    pending = absolute(cardsPath);
}

void TRecentFiles::flush()
{
    if (pending.isEmpty())
        return;
    putFirst(std::exchange(pending, QString()));
}

void TRecentFiles::remove(const std::string& cardsPath)
{
    flush();
    QStringList list = stored();
    if (list.removeAll(QString::fromStdString(cardsPath)) > 0)
        store(list);
}

#include "mainwin/recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString key = QStringLiteral("recent/cardFiles");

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

}  // namespace

std::string TRecentFiles::settingsPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("ringlore/ringlore.conf")).toStdString();
}

std::vector<std::string> TRecentFiles::load()
{
    std::vector<std::string> paths;
    for (const QString& path : stored())
        paths.push_back(path.toStdString());
    return paths;
}

void TRecentFiles::add(const std::string& cardsPath)
{
    const QString path = QDir::cleanPath(QFileInfo(QString::fromStdString(cardsPath)).absoluteFilePath());
    QStringList list = stored();
    list.removeAll(path);
    list.prepend(path);
    store(list.mid(0, capacity));
}

void TRecentFiles::remove(const std::string& cardsPath)
{
    QStringList list = stored();
    if (list.removeAll(QString::fromStdString(cardsPath)) > 0)
        store(list);
}

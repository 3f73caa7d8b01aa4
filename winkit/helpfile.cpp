#include "winkit/helpfile.h"

#include "winkit/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef RINGLORE_DATADIR
#define RINGLORE_DATADIR ""
#endif

namespace wk {

HelpFileSearch findHelpFile()
{
    HelpFileSearch search;
    const QString name = QString::fromLatin1(helpFileName);
    // A file the user names is the only one tried: another would surprise.
    const QString fromEnv = qEnvironmentVariable("RINGLORE_HELP");
    if (!fromEnv.isEmpty()) {
        search.lookedIn << fromEnv;
    } else {
        const QDir appDir(QCoreApplication::applicationDirPath());
        search.lookedIn << appDir.filePath(name);
        search.lookedIn << QDir::cleanPath(appDir.filePath(QStringLiteral("../") + name));
        // Installed under whatever prefix the install was given.
        search.lookedIn << QDir::cleanPath(appDir.filePath(QStringLiteral("../share/ringlore/") + name));
        const QString dataDir = QString::fromUtf8(RINGLORE_DATADIR);
        if (!dataDir.isEmpty())
            search.lookedIn << QDir(dataDir).filePath(name);
    }
    for (const QString& candidate : search.lookedIn) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isReadable()) {
            search.path = info.absoluteFilePath();
            break;
        }
    }
    return search;
}

}  // namespace wk

#include "winkit/helpfile.h"

#include "winkit/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
        // Installed: beside bin/ wherever the installed tree has been put, never at a
        // path fixed when the program was built.
        search.lookedIn << QDir::cleanPath(appDir.filePath(QStringLiteral("../share/ringlore/") + name));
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

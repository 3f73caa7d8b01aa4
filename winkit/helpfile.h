// Where the help file is: named by RINGLORE_HELP, beside the program (the build tree
// keeps a copy there) or one level up, or in share/ringlore of the installed tree,
// found from the program's own folder.
#pragma once

#include <QString>
#include <QStringList>

namespace wk {

struct HelpFileSearch {
    QString path;          // the first readable candidate, empty when none is
    QStringList lookedIn;  // every candidate, in the order tried
};

HelpFileSearch findHelpFile();

}  // namespace wk

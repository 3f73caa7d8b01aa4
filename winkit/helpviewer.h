// The help viewer: one top-level window showing the help file, opened at its index or
// at a topic's context number. The file is one HTML document whose topics are anchors
// named by their context numbers, and "index".
#pragma once

#include "winkit/platform.h"

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace wk {

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // The open viewer, or nullptr.
    static HelpViewer* instance();
    // Loads the file (when it is not the one shown) and shows the topic ("index" or a
    // number); false when the file cannot be read.
    bool open(const QString& path, const QString& topic);
    QString path() const { return path_; }
    QString topic() const { return topic_; }
    QTextBrowser* browser() const { return browser_; }

    HelpViewer();

private:
    QTextBrowser* browser_;
    QString path_, topic_;
};

// What the desktop platform does for help: the viewer, raised if already open, or a
// message box (through the current platform) when the help file cannot be found or read.
void showHelp(QWidget* owner, HelpCommand command, int context);
// Closes and deletes the viewer, if one is open.
void closeHelpViewer();

}  // namespace wk

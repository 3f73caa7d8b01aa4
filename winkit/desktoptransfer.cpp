// The desktop's dialogs for moving cards in and out: progress with Cancel, printing, and
// choosing several files at once.
#include "winkit/desktopplatform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>

namespace wk {

namespace {

class DesktopProgress : public Progress {
public:
    DesktopProgress(QWidget* owner, const std::string& caption, const std::string& text)
        : dialog_(QString::fromStdString(text), QObject::tr("Cancel"), 0, scale, owner ? owner->window() : nullptr)
    {
        dialog_.setWindowTitle(QString::fromStdString(caption));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(momentMs);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        dialog_.setValue(0);
        sinceUpdate_.start();
    }

    bool step(std::int64_t done, std::int64_t total) override
    {
        // A step per card would spend the work's time on drawing: the dialog hears of
        // it a few dozen times a second, and that is also when Cancel is looked at.
        if (sinceUpdate_.elapsed() < updateMs)
            return !dialog_.wasCanceled();
        sinceUpdate_.restart();
        if (total <= 0) {
            dialog_.setRange(0, 0);   // how far is not known: a busy bar
            dialog_.setValue(0);
        } else {
            dialog_.setRange(0, scale);
            dialog_.setValue(static_cast<int>(std::min<std::int64_t>(done, total) * scale / total));
        }
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    }

private:
    static constexpr int scale = 1000;
    static constexpr int momentMs = 500;
    static constexpr int updateMs = 40;
    QProgressDialog dialog_;
    QElapsedTimer sinceUpdate_;
};

}  // namespace

std::unique_ptr<Progress> DesktopPlatform::beginProgress(QWidget* owner, const std::string& caption,
                                                         const std::string& text)
{
    return std::make_unique<DesktopProgress>(owner, caption, text);
}

bool DesktopPlatform::print(QWidget* owner, const std::string& caption, const PrintJob& job)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, owner ? owner->window() : nullptr);
    dialog.setWindowTitle(QString::fromStdString(caption));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return job(printer);
}

std::vector<std::string> DesktopPlatform::openFileNames(QWidget* owner, const std::string& caption,
                                                        const std::string& directory, const std::string& filter)
{
    std::vector<std::string> paths;
    for (const QString& path :
         QFileDialog::getOpenFileNames(owner ? owner->window() : nullptr, QString::fromStdString(caption),
                                       QString::fromStdString(directory), QString::fromStdString(filter)))
        paths.push_back(path.toStdString());
    return paths;
}

}  // namespace wk

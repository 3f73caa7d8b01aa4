// The start-up benchmark's floor: the least a Qt Widgets program does to put a dialog on
// screen. It shows one QDialog with a line of text and quits once the dialog has first
// been painted, as ringlore does under RINGLORE_QUIT_ON_SHOW.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class QuitAfterPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !armed_) {
            armed_ = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return false;
    }

private:
    bool armed_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Ringlore"));
    QuitAfterPaint quit;
    dialog.installEventFilter(&quit);
    dialog.show();
    return app.exec();
}

// A window built from a dialog template (see dlgtemplate.h): its controls are made and
// placed from the template, found by identifier, and their events reach responses bound
// by control identifier, menu command identifier or timer. Run modally with execute()
// (result 1 OK, 2 Cancel; Escape and closing the window give 2) or shown as a main
// window with showModeless().
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QMenuBar;

namespace wk {

struct DialogTemplate;
class ListBox;

// What a list box or drop-down list tells its parent.
enum class Notification { selChange, dblClick, setFocus, killFocus };

class Dialog : public QDialog {
    Q_OBJECT
public:
    // Builds the window and every control of the template named resourceName. An
    // unknown name gives an empty window whose caption names the missing template.
    Dialog(QWidget* parent, const char* resourceName);
    ~Dialog() override;

    const std::string& resourceName() const { return resourceName_; }

    // Runs setupWindow once, then the modal run through the platform. When the set-up
    // already ended the dialog (closeWith), returns that result without showing it.
    int execute();
    // Runs setupWindow once and shows the window without a modal run (a main window).
    void showModeless();

    // Called once when the controls exist, before the window is shown.
    virtual void setupWindow() {}

    // Ends the window with a result: a modal run returns it, a modeless window closes.
    void closeWith(int result);
    bool hasEnded() const { return ended_; }
    int endResult() const { return endResult_; }
    // Control 1 and Enter on the default button; by default closeWith(1).
    virtual void cmOk() { closeWith(1); }
    // Control 2, Escape, closing the window; by default closeWith(2).
    virtual void cmCancel() { closeWith(2); }

    // Responses. A command response runs when the button (or menu item) with that
    // identifier is pressed; binding 1 or 2 replaces cmOk / cmCancel.
    void onCommand(int id, std::function<void()> response);
    // Notifications of the list box or drop-down list with that identifier, and changes
    // of a check box. A check box ticked or unticked by the user (click, key or an
    // assistive tool) arrives as selChange; a list box sends selChange and dblClick only
    // with the "notify" style, setFocus and killFocus always. Changes made by the
    // program (ListBox calls, setSelectedIndex, setChecked) do not notify.
    void onNotify(int id, std::function<void(Notification)> response);
    // The timer message (any timer of this window).
    void onTimer(std::function<void()> response);

    // Window timer: returns id (non-zero) when started, 0 on failure.
    int setTimer(int id, int milliseconds);
    void killTimer(int id);
    bool timerRunning(int id) const;

    // The control with that identifier, or nullptr.
    QWidget* control(int id) const;
    template <class T> T* controlAs(int id) const { return qobject_cast<T*>(control(id)); }
    ListBox* listBox(int id) const;

    // Text of a static, edit, button or, for id 0, the window itself (UTF-8).
    std::string controlText(int id) const;
    void setControlText(int id, const std::string& text);
    void setCaption(const std::string& text);
    std::string caption() const;
    bool isChecked(int id) const;
    void setChecked(int id, bool checked);
    void enableControl(int id, bool enabled);
    bool isControlEnabled(int id) const;
    void focusControl(int id);
    // Index of the selected entry of a list box or drop-down list, -1 for none.
    int selectedIndex(int id) const;
    void setSelectedIndex(int id, int index);

    QMenuBar* menuBar() const { return menuBar_; }

protected:
    void reject() override;
    void accept() override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void dispatchCommand(int id);
    void dispatchNotify(int id, Notification n);

    std::string resourceName_;
    std::shared_ptr<const DialogTemplate> template_;
    std::map<int, QWidget*> controls_;
    std::map<int, std::function<void()>> commands_;
    std::map<int, std::function<void(Notification)>> notifications_;
    std::function<void()> timerResponse_;
    std::map<int, int> timers_;   // our id -> Qt timer id
    QMenuBar* menuBar_ = nullptr;
    bool setUp_ = false;
    bool ended_ = false;
    int endResult_ = 0;
    bool modalRun_ = false;   // inside a modal run (exec or a scripted one)
    bool closing_ = false;    // inside closeEvent
    friend class TemplateBuilder;
};

}  // namespace wk

// Turns a dialog template into the window's widgets: frame, menu, and every control
// placed from dialog units and wired to the dialog's responses.
#pragma once

#include <QString>

class QWidget;

namespace wk {

class Dialog;
struct ControlTemplate;

// Text of a label as a name: without mnemonic '&' (a doubled one stays as one).
QString withoutMnemonic(const QString& text);

class TemplateBuilder {
public:
    explicit TemplateBuilder(Dialog& dialog) : dialog_(dialog) {}
    void build();

private:
    void buildFrame();
    int buildMenu();   // returns the menu bar's height, 0 without a menu
    QWidget* buildControl(QWidget* client, const ControlTemplate& c, const QString& lastLabel);

    Dialog& dialog_;
};

}  // namespace wk

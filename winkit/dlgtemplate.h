// Dialog and menu templates: the layout of every window, kept as data in
// resources/dialogs/NAME.json and resources/menus/NAME.json and compiled into the
// program as Qt resources (:/dialogs/NAME.json, :/menus/NAME.json).
//
// A dialog template:
//   { "name": "TEL_DLG", "caption": "Telephone Number",
//     "x": 30, "y": 49, "width": 250, "height": 81,          -- dialog units
//     "font": { "face": "Helv", "points": 8 },
//     "style": ["popup", "caption", "sysmenu", "minimizebox", "modalframe", "fixedframe", "visible"],
//     "class": "BorDlg", "menu": "MAINWIN_MENU", "icon": "ICON_1",   -- both optional
//     "controls": [ { "id": 101, "kind": "edit", "text": "", "x": 51, "y": 8,
//                     "width": 191, "height": 12, "style": [...], ... }, ... ] }
// Control kinds and their styles:
//   static        left | right | center, noprefix, wordwrap; "label": a value static's
//                 label, its accessible description (its name is its value)
//   edit          multiline, readonly, vscroll, border, wantreturn, autohscroll;
//                 "limit": most characters; "label": its accessible name
//   button        default; "name": accessible name (default: text without '&')
//   bitmapbutton  "images": [normal, pressed, focused] picture names; "name"
//   radio         auto, group
//   check         auto
//   listbox       sorted, notify, tabstops, vscroll, border
//   combo         dropdownlist, vscroll (height is the dropped-down height)
//   shade         "shade": "raised" | "sunken"; optional "text": a caption on the frame.
//                 Panels lie under every other control.
//   icon          "image": picture name
// Pictures drawn for the program: ICON_1 (the program icon); 1201, 3201, 5201 (the
// open-book button: normal, pressed, focused); OK_NORMAL, OK_PRESSED, OK_FOCUSED (the
// bitmap OK button of the About box).
// Edits, list boxes and drop-down lists without a "label" take the text of the nearest
// preceding static (without '&' and ':') as their accessible name.
// Every control may carry "tabstop" and "disabled". Pictures are resources/images/NAME.svg.
// Dialog units become pixels from the template's font: a quarter of the average
// character width across, an eighth of the character height down.
//
// A menu template:
//   { "name": "MAINWIN_MENU", "items": [ { "text": "&File", "items": [ { "text": "E&xit", "id": 310 } ] },
//       { "text": "&Help", "right": true, "items": [ { "text": "&Index", "id": 600 },
//         { "separator": true }, { "text": "&About", "id": 602 } ] } ] }
// A menu marked "right" and those after it stand at the right-hand end of the bar.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace wk {

struct ControlTemplate {
    int id = -1;
    QString kind, text;
    int x = 0, y = 0, width = 0, height = 0;
    QStringList style;
    QJsonObject extra;   // kind-specific keys: limit, label, name, images, shade, image
    bool has(const char* s) const { return style.contains(QLatin1String(s)); }
};

struct DialogTemplate {
    QString name, caption, fontFace, menu, icon;
    int x = 0, y = 0, width = 0, height = 0, points = 8;
    QStringList style;
    std::vector<ControlTemplate> controls;
    bool has(const char* s) const { return style.contains(QLatin1String(s)); }
};

// The template of that name, read once and kept; nullptr when there is none or it
// does not parse.
std::shared_ptr<const DialogTemplate> findDialogTemplate(const QString& name);
// The menu template as its parsed JSON, or an empty object.
QJsonObject findMenuTemplate(const QString& name);

// Test hooks: make a template from JSON text known under its "name", in place of
// (or before) the compiled-in one. False when the text does not parse or has no name.
bool registerDialogTemplate(const QByteArray& json);
bool registerMenuTemplate(const QByteArray& json);

}  // namespace wk

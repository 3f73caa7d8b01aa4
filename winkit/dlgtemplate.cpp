/*
 * Supplies dialog and menu layouts by name from two caches, filled either from Qt resources on
 * first request or from JSON text handed to the register functions. Both routes share the same
 * parsing, and the find functions look in the cache before the resources, so a registered template
 * takes precedence. Failures are cached too: a name once missed is not read again, though
 * registering it later replaces the miss. The caches have no locking, so calls must not overlap
 * between threads.
 */
#include "winkit/dlgtemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <map>

namespace wk {

namespace {

// Templates are read once; a name that failed is remembered as nullptr.
std::map<QString, std::shared_ptr<const DialogTemplate>>& dialogCache()
{
    // Created on first use, so a template can be registered at any point, even during static
    // initialisation.
    static std::map<QString, std::shared_ptr<const DialogTemplate>> cache;
    return cache;
}

std::map<QString, QJsonObject>& menuCache()
{
    // Here a failed name is kept as an empty object, the same value callers receive for it.
    static std::map<QString, QJsonObject> cache;
    return cache;
}

QStringList styleList(const QJsonObject& o)
{
    QStringList style;
    // Lower-cased because has() compares case-sensitively with the name it is given.
    for (const QJsonValue& v : o.value(QLatin1String("style")).toArray())
        style << v.toString().toLower();
    // Flags may also be given as boolean keys.
    for (const char* flag : {"tabstop", "disabled", "group", "default"}) {
        const QLatin1String key(flag);
        // A flag given both ways is listed once.
        if (o.value(key).toBool() && !style.contains(key))
            style << key;
    }
    return style;
}

bool parseObject(const QByteArray& json, QJsonObject& out)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Valid JSON whose top level is an array is refused as well. On failure out is left untouched,
    // which findMenuTemplate relies on for its empty result.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

std::shared_ptr<const DialogTemplate> parseDialog(const QByteArray& json)
{
    QJsonObject o;
    if (!parseObject(json, o))
        return nullptr;
    auto t = std::make_shared<DialogTemplate>();
    t->name = o.value(QLatin1String("name")).toString();
    t->caption = o.value(QLatin1String("caption")).toString();
    const QJsonObject font = o.value(QLatin1String("font")).toObject();
    // A missing "font" reads as an empty object, so the face and size both take their defaults
    // here.
    t->fontFace = font.value(QLatin1String("face")).toString(QStringLiteral("MS Sans Serif"));
    t->points = font.value(QLatin1String("points")).toInt(8);
    t->menu = o.value(QLatin1String("menu")).toString();
    t->icon = o.value(QLatin1String("icon")).toString();
    t->x = o.value(QLatin1String("x")).toInt();
    t->y = o.value(QLatin1String("y")).toInt();
    t->width = o.value(QLatin1String("width")).toInt();
    t->height = o.value(QLatin1String("height")).toInt();
    t->style = styleList(o);
    for (const QJsonValue& v : o.value(QLatin1String("controls")).toArray()) {
        const QJsonObject c = v.toObject();
        ControlTemplate ct;
        // -1 marks a control without a usable identifier; absent positions and sizes become 0.
        ct.id = c.value(QLatin1String("id")).toInt(-1);
        ct.kind = c.value(QLatin1String("kind")).toString().toLower();
        ct.text = c.value(QLatin1String("text")).toString();
        ct.x = c.value(QLatin1String("x")).toInt();
        ct.y = c.value(QLatin1String("y")).toInt();
        ct.width = c.value(QLatin1String("width")).toInt();
        ct.height = c.value(QLatin1String("height")).toInt();
        ct.style = styleList(c);
        // The whole object is kept, so keys that only some kinds use need no field of their own.
        ct.extra = c;
        t->controls.push_back(std::move(ct));
    }
    return t;
}

QByteArray readResource(const QString& path, bool& ok)
{
    QFile f(path);
    // ok tells a file that could not be opened from one that is merely empty.
    ok = f.open(QIODevice::ReadOnly);
    return ok ? f.readAll() : QByteArray();
}

}  // namespace

std::shared_ptr<const DialogTemplate> findDialogTemplate(const QString& name)
{
    auto& cache = dialogCache();
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    bool ok = false;
    const QByteArray json = readResource(QStringLiteral(":/dialogs/%1.json").arg(name), ok);
    std::shared_ptr<const DialogTemplate> t = ok ? parseDialog(json) : nullptr;
    // Stored under the name asked for, whatever "name" the JSON holds, and stored even when null
    // so that the miss is remembered.
    cache[name] = t;
    return t;
}

QJsonObject findMenuTemplate(const QString& name)
{
    auto& cache = menuCache();
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    bool ok = false;
    const QByteArray json = readResource(QStringLiteral(":/menus/%1.json").arg(name), ok);
    QJsonObject o;
    if (ok)
        parseObject(json, o);
    cache[name] = o;
    return o;
}

bool registerDialogTemplate(const QByteArray& json)
{
    std::shared_ptr<const DialogTemplate> t = parseDialog(json);
    // parseDialog accepts a template without a name, but here the name is the only key it could be
    // found by.
    if (!t || t->name.isEmpty())
        return false;
    // Replaces any earlier entry. Holders of the old template keep it alive through their shared
    // pointer, so windows already built are unaffected.
    dialogCache()[t->name] = t;
    return true;
}

bool registerMenuTemplate(const QByteArray& json)
{
    QJsonObject o;
    // An unparsed text stops the test before the name is looked at, and the cache stays as it was.
    if (!parseObject(json, o) || o.value(QLatin1String("name")).toString().isEmpty())
        return false;
    menuCache()[o.value(QLatin1String("name")).toString()] = o;
    return true;
}

}  // namespace wk

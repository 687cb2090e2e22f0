/*
 * Lists what script modules export and what members script objects have, and places native objects
 * in an engine under dotted names. Registration walks the dotted name, reusing or making a plain
 * object for each part, and wraps the native object at the last one. The member listing goes the
 * other way, from a value down to dotted names, with one list of objects already walked shared by
 * the whole recursion.
 */
#include "scriptengineimpl.hpp"

#include "scripting/scriptconversion.hpp"

#include <QJSValueIterator>
#include <QMetaMethod>
#include <QQmlEngine>
#include <QSet>

#include <algorithm>

namespace zorv::backend {

QStringList exportedFunctionNames(const QJSValue &module)
{
    QStringList names;
    for (QJSValueIterator exports(module); exports.hasNext();) {
        exports.next();
        if (exports.value().isCallable()) {
            names.append(exports.name());
        }
    }
    // Property order follows how the module was written; sorting makes the result independent of
    // it. The comparison is case-sensitive, so "Zoom" comes before "area".
    names.sort();
    return names;
}

namespace {

// What scripts see of every native object besides its own members.
const QSet<QString> &nativeObjectMembers()
{
    // Built on the first call and kept. Names are stored without their signatures, so overloads
    // share one entry.
    static const QSet<QString> members = [] {
        QSet<QString> names;
        const QMetaObject &object = QObject::staticMetaObject;
        for (int i = 0; i < object.methodCount(); ++i) {
            names.insert(QString::fromLatin1(object.method(i).name()));
        }
        for (int i = 0; i < object.propertyCount(); ++i) {
            names.insert(QString::fromLatin1(object.property(i).name()));
        }
        return names;
    }();
    return members;
}

// Deep enough for every level of the script API (zorv.io.net.http.post), and a bound
// against objects that make new objects at every level.
constexpr int memberDepthLimit = 8;

void addMemberNames(const QJSValue &value, const QString &name, int depth, QList<QJSValue> &walked,
                    QStringList &names)
{
    // Objects stay in the walked list after their branch is done, which ends cycles and also
    // expands a shared object only once. If a.x and a.y are the same object with a member f, the
    // result is a.x.f and plain a.y.
    if (depth >= memberDepthLimit
        || std::any_of(walked.cbegin(), walked.cend(), [&value](const QJSValue &seen) { return seen.strictlyEquals(value); })) {
        return;
    }
    walked.append(value);
    const bool native = value.isQObject();
    for (QJSValueIterator members(value); members.hasNext();) {
        members.next();
        const QString member = members.name();
        if (native && nativeObjectMembers().contains(member)) {
            continue;
        }
        const QString dotted = name + QLatin1Char('.') + member;
        const QJSValue child = members.value();
        const int before = names.size();
        // Functions and arrays are leaves: their own properties and elements are not listed.
        if (child.isObject() && !child.isCallable() && !child.isArray()) {
            addMemberNames(child, dotted, depth + 1, walked, names);
        }
        // Nothing was added below this member, because it is a leaf, has no visible members or was
        // cut off by the depth or repeat check, so it is listed itself. Otherwise its descendants
        // stand for it.
        if (names.size() == before) {
            names.append(dotted);
        }
    }
}

} // namespace

QStringList memberNames(const QJSValue &value, const QString &name)
{
    QStringList names;
    QList<QJSValue> walked;
    if (value.isObject()) {
        addMemberNames(value, name, 0, walked, names);
    }
    return names;
}

template class ScriptEngine<JsAssembly, JsBend, JsBrep, JsCamLaser, JsCamUtil, JsClassifier, JsDocumentCreator,
                            JsDocumentGraph, JsDocumentGraphManipulator, JsFileSystem, JsGeometryUtil, JsGraphNode,
                            JsHttp, JsInternal, JsLocale, JsNest2, JsNest3, JsSettings, JsSharedData, JsSql, JsTables,
                            JsUi, JsUtil>;

void registerObject(QJSValue &parent, std::string_view dottedName, QJSEngine *engine, QObject *object)
{
    // For "a.b.c" this takes "a", then "b", and the call that gets "c" finds no point and sets the
    // object.
    const auto point = dottedName.find('.');
    if (point != std::string_view::npos) {
        const QString head = QString::fromUtf8(dottedName.data(), static_cast<int>(point));
        // An object made for an earlier name is reused; a new one would replace it and lose the
        // siblings registered under it.
        QJSValue child = parent.hasOwnProperty(head) ? parent.property(head) : engine->newObject();
        parent.setProperty(head, child);
        registerObject(child, dottedName.substr(point + 1), engine, object);
        return;
    }
    parent.setProperty(QString::fromUtf8(dottedName.data(), static_cast<int>(dottedName.size())),
                       scriptObjectValue(engine, object));
}

QJSValue scriptObjectValue(QJSEngine *engine, QObject *object)
{
    // Without this the engine's garbage collector could delete an object that has no parent. The
    // C++ side must therefore keep the object alive while scripts can reach it. Its objectName is
    // read once below, so it has to be set before this call.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    const QJSValue value = engine->newQObject(object);
    // The engine's own text of a native object (its class and address) comes before any
    // member named toString; the conversion to a primitive asks Symbol.toPrimitive first.
    engineScript(engine, "zorvNameScriptObject", R"((function (object, name) {
        Object.defineProperty(object, Symbol.toPrimitive, {value: function () { return name; }});
    }))")
        .call({value, QJSValue(object->objectName())});
    return value;
}

} // namespace zorv::backend

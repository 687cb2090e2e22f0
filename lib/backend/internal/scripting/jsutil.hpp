#pragma once

#include "scripting/jsbase.hpp"

#include <QVariant>

#include <utility>
#include <vector>

namespace zorv::backend {

// The script object zorv.util: general-purpose utilities. Translated texts by key,
// number and currency texts in the program's locale, bytes (Base64, UTF-8, Latin-1,
// compression), CSV and XML, log lines, keys and numbers of vertices and handles, and
// the values of the futures that the asynchronous script functions return.
class JsUtil : public JsBase<JsUtil>
{
    W_OBJECT(JsUtil)

public:
    static constexpr std::string_view scriptName = "util";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // (key): the text of the key in the program's language; an unknown key comes back
    // as it is, with an error line in the log.
    QVariant translate(QVariant key);
    W_INVOKABLE(translate)
    // (value, digits): fixed-point text in the program's locale, with group separators.
    QVariant toNumberString(QVariant value, QVariant digits);
    W_INVOKABLE(toNumberString)
    // (value, digits): the locale's currency text with its currency symbol.
    QVariant toCurrencyString(QVariant value, QVariant digits);
    W_INVOKABLE(toCurrencyString)
    // (json text): the XML text of the same tree; bad JSON gives the declaration alone.
    QVariant toXml(QVariant json);
    W_INVOKABLE(toXml)
    // (bytes or text): the Base64 text as bytes.
    QVariant toBase64(QVariant data);
    W_INVOKABLE(toBase64)
    // (Base64 bytes or text): the decoded bytes; characters outside the alphabet are skipped.
    QVariant fromBase64(QVariant data);
    W_INVOKABLE(fromBase64)
    // (bytes): the UTF-8 text up to the first zero byte.
    QVariant arrayBufferToString(QVariant data);
    W_INVOKABLE(arrayBufferToString)
    // (text): its UTF-8 bytes.
    QVariant stringToArrayBuffer(QVariant data);
    W_INVOKABLE(stringToArrayBuffer)
    // (text): its Latin-1 bytes, "?" for characters outside Latin-1.
    QVariant stringToLatin1(QVariant data);
    W_INVOKABLE(stringToLatin1)
    // (bytes): the big-endian length, then the zlib stream.
    QVariant compress(QVariant data);
    W_INVOKABLE(compress)
    // (bytes): the inverse of compress; other bytes give no bytes.
    QVariant uncompress(QVariant data);
    W_INVOKABLE(uncompress)
    // (scene, file type): the SVG text of the scene; deprecated, logged on every call.
    QVariant createFileContentFromScene(QVariant scene, QVariant fileType);
    W_INVOKABLE(createFileContentFromScene)
    // (vertex, node id, root id, assembly, B-rep or 2-D representation): a text key.
    QVariant toKey(QVariant object);
    W_INVOKABLE(toKey)
    // (vertex, node id or root id): its number.
    QVariant toNumber(QVariant object);
    W_INVOKABLE(toNumber)
    QVariant warn(QVariant message);
    W_INVOKABLE(warn)
    QVariant error(QVariant message);
    W_INVOKABLE(error)
    QVariant info(QVariant message);
    W_INVOKABLE(info)
    // "<application name> (<version>)".
    QVariant programInfo();
    W_INVOKABLE(programInfo)
    QVariant isDebug();
    W_INVOKABLE(isDebug)
    QVariant setDebug(QVariant debugOn);
    W_INVOKABLE(setDebug)
    // (text, separator): the rows of the CSV text as arrays of texts.
    QVariant parseCsv(QVariant input, QVariant delimiter);
    W_INVOKABLE(parseCsv)
    // (future handle): the value, waiting for its task; a failed task is the script's error.
    QVariant getFutureResult(QVariant future);
    W_INVOKABLE(getFutureResult)

    // Whether the script library runs its extra checks; each object has its own.
    bool debug = false;

private:
    void warnImpl(const QString &message);
    void infoImpl(const QString &message);
    void errorImpl(const QString &message);
};

// The keys of zorv.util.translate with their texts, built once for the process on the
// first lookup (with the translators installed then) and shared by every engine.
[[nodiscard]] QString lookupTranslation(const QString &key);
[[nodiscard]] std::vector<std::pair<QString, QString>> createTranslationMap();

[[nodiscard]] QString toXmlImpl(const QString &json);

} // namespace zorv::backend

/*
 * Turns a failed conversion of a script argument into text for the script's author, and makes some
 * of the conversions themselves. A failure travels as ConversionException: refuseConversion throws
 * it anew with the type of the whole argument and a description of the value, and
 * conversionErrorMessage and conversionErrorDetails word it. The details join two derivations: the
 * help's name for the expected type, worked out from the demangled C++ name, and a phrase for the
 * value that came. A shortcut for representation handles and the explicit instantiations of the
 * conversion templates stand at the end.
 */
#include "scriptconversionimpl.hpp"

#include "zorvbackend/scripting/apihelp.hpp"

#include "vnqtbase/qvariantarchivecommon.hpp"
#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnstd/vnexception.hpp"

#include <QJSValue>
#include <QJSValueIterator>

#include <exception>
#include <vector>

namespace zorv::backend {

namespace detail {

ConversionException::ConversionException(const std::type_info &type) noexcept
    : name(type.name())
{
    // GCC puts a '*' before the names of some types local to one translation unit. It is no part
    // of the mangled name, so it has to go before the name is demangled.
    if (*name == '*')
        ++name;
}

// Delegates so that the '*' is skipped here too. The parameter hides the member of the same name,
// hence this->given.
ConversionException::ConversionException(const std::type_info &type, QString given) noexcept
    : ConversionException(type)
{
    this->given = std::move(given);
}

} // namespace detail

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The last name of a qualified C++ name without its template arguments:
// "vngeo::d3::Assembly" gives "Assembly".
std::string_view lastName(std::string_view type)
{
    // The arguments go first, since rfind would otherwise stop at a "::" inside them: "a::B<c::D>"
    // has to give "B", not "D>". Without a '<' find gives npos and the whole name stays.
    type = type.substr(0, type.find('<'));
    const auto colons = type.rfind("::");
    return colons == std::string_view::npos ? type : type.substr(colons + 2);
}

bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// The element type of a list type ("vnstd::vector<X>" gives X); empty for no list.
std::string_view listElement(std::string_view type)
{
    for (const std::string_view list : {"vnstd::vector<", "std::vector<", "zorv::backend::ApiReadonlyVector<"}) {
        if (startsWith(type, list) && type.back() == '>') {
            // Drops the list's prefix and the closing '>', which is the 1 in the length.
            std::string_view element = type.substr(list.size(), type.size() - list.size() - 1);
            // std::vector<X, std::allocator<X> >: the element alone.
            int depth = 0;
            // Only a comma outside all inner brackets ends the first argument. In "std::pair<int,
            // int>, std::allocator<...>" the first comma is met at depth 1 and passed over, the
            // second at depth 0 and cut there.
            for (std::size_t i = 0; i < element.size(); ++i) {
                depth += element[i] == '<' ? 1 : element[i] == '>' ? -1 : 0;
                if (depth == 0 && element[i] == ',') {
                    element = element.substr(0, i);
                    break;
                }
            }
            // A name written with "> >" leaves a blank after the element, which would spoil the
            // exact comparisons in scriptTypeOf.
            while (!element.empty() && element.back() == ' ') {
                element.remove_suffix(1);
            }
            return element;
        }
    }
    return {};
}

// The type that the help's signatures show for a native type, as far as it can be told
// from the C++ name alone: "Vertex" for a vertex object, "number", "string", "boolean",
// "ArrayBuffer", the class of a handle ("Assembly"), a geometric value with its dimension
// ("Point2"); a list is its element's type followed by "[]".
std::string scriptTypeOf(std::string_view type)
{
    // The element goes through the same rules, so lists of lists work:
    // "std::vector<std::vector<double>>" gives "number[][]". An element without a script name
    // makes the whole a plain "array".
    if (const std::string_view element = listElement(type); !element.empty()) {
        const std::string elementType = scriptTypeOf(element);
        return elementType.empty() ? "array" : elementType + "[]";
    }
    // A choice of several types, which the C++ name does not tell apart.
    if (startsWith(type, "std::variant<") || startsWith(type, "zorv::backend::ApiVariant<")) {
        // Empty means that no single name fits; conversionErrorDetails then leaves out what the
        // function takes.
        return {};
    }
    if (type == "zorv::backend::VertexObject") {
        return "Vertex";
    }
    if (type == "bool") {
        return "boolean";
    }
    if (type == "QString" || startsWith(type, "std::__cxx11::basic_string<") || type == "std::string") {
        return "string";
    }
    if (type == "QByteArray") {
        return "ArrayBuffer";
    }
    if (startsWith(type, "QList<QVariant>") || type == "QStringList") {
        return "array";
    }
    if (startsWith(type, "QMap<QString, QVariant>") || startsWith(type, "zorv::ScriptObject<")) {
        return "object";
    }
    for (const std::string_view number : {"double", "float", "int", "unsigned int", "long", "unsigned long",
                                          "long long", "unsigned long long", "short", "unsigned short"}) {
        if (type == number) {
            return "number";
        }
    }
    // Has to come before the general rule at the end, which would show the wrapper's own C++ name
    // instead of "number".
    if (startsWith(type, "detail::VNStrongTypeBaseMinimal<") || startsWith(type, "VNStrongType<")) {
        return "number";
    }
    constexpr std::string_view shared = "std::shared_ptr<";
    if (startsWith(type, shared)) {
        // "std::shared_ptr<vngeo::d3::Assembly const>" loses its prefix and the last '>', then the
        // " const" after the class or a "const " before it, and lastName leaves "Assembly".
        std::string_view pointee = type.substr(shared.size());
        pointee = pointee.substr(0, pointee.rfind('>'));
        for (const std::string_view constness : {" const", "const "}) {
            if (const auto at = pointee.find(constness); at != std::string_view::npos) {
                pointee = at == 0 ? pointee.substr(constness.size()) : pointee.substr(0, at);
            }
        }
        return std::string(lastName(pointee));
    }
    std::string name(lastName(type));
    // Points, vectors and coordinate systems carry their dimension in the help's names.
    for (const std::string_view dimension : {", 2ul>", ", 3ul>"}) {
        if (type.size() > dimension.size() && type.substr(type.size() - dimension.size()) == dimension) {
            name += dimension[2];
        }
    }
    return name;
}

// Whether the help's type text of a parameter takes values of the script type: the same
// type, one of the alternatives of a choice, or a list of it.
bool takes(std::string_view parameterType, const std::string &scriptType)
{
    if (parameterType == scriptType) {
        return true;
    }
    // The element may stand anywhere in the parameter's text as long as that ends in "[]", so
    // "Segment[]" also fits a list of a choice such as "(Arc|Segment)[]".
    if (scriptType.size() > 2 && scriptType.substr(scriptType.size() - 2) == "[]") {
        const std::string element = scriptType.substr(0, scriptType.size() - 2);
        return parameterType.size() > 2 && parameterType.substr(parameterType.size() - 2) == "[]" &&
               parameterType.find(element) != std::string_view::npos;
    }
    std::size_t start = 0;
    while (start <= parameterType.size()) {
        // The last alternative has no '|' after it; min turns npos into the end of the text, and
        // start then moves past the end and stops the loop. For "number|string" the pieces are 0
        // to 6 and 7 to 13. Blanks are not trimmed, so the alternatives must match exactly.
        const std::size_t end = std::min(parameterType.find('|', start), parameterType.size());
        if (parameterType.substr(start, end - start) == scriptType) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A script type with its article, as a sentence names it: "a Vertex", "an Assembly", "an
// array of Segment".
QString typePhrase(const std::string &type)
{
    // Only the last "[]" is taken off: "number[][]" reads "an array of number[]".
    if (type.size() > 2 && type.substr(type.size() - 2) == "[]") {
        return QStringLiteral("an array of ") + QString::fromStdString(type.substr(0, type.size() - 2));
    }
    const bool vowel = !type.empty() && std::string_view("AEIOUaeiou").find(type.front()) != std::string_view::npos;
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + QString::fromStdString(type);
}

QString arrayOf(qsizetype count)
{
    return count == 1 ? QStringLiteral("an array of 1 element") : QStringLiteral("an array of %1 elements").arg(count);
}

// The names of an object's first members; "..." after them when it has more.
QString memberNames(QStringList members)
{
    constexpr int shown = 6;
    if (members.size() > shown) {
        members = members.mid(0, shown) << QStringLiteral("...");
    }
    return members.isEmpty() ? QStringLiteral("an object without members")
                             : QStringLiteral("an object with the members ") + members.join(QStringLiteral(", "));
}

// A script value described from its own members alone: converting it whole could recurse
// without end (a value that contains itself) or deeper than the stack.
QString describedJsValue(const QJSValue &value)
{
    if (value.isUndefined()) {
        return QStringLiteral("undefined");
    }
    if (value.isNull()) {
        return QStringLiteral("null");
    }
    // The variant made here holds a plain value and no QJSValue, so describedScriptValue answers
    // at once and does not come back to this function.
    if (value.isBool() || value.isNumber() || value.isString()) {
        return describedScriptValue(value.toVariant());
    }
    // Functions are objects as well, so they have to be told apart before the members are looked
    // at.
    if (value.isCallable()) {
        return QStringLiteral("a function");
    }
    if (value.isArray()) {
        return arrayOf(value.property(QStringLiteral("length")).toInt());
    }
    if (value.isQObject()) {
        return QStringLiteral("a script object");
    }
    const QString type = QStringLiteral("_type");
    const QString id = QStringLiteral("_referenceId");
    // Copies just the two members of a handle into a map, so that the map case of
    // describedScriptValue names its class; other members, however deep, stay unread.
    if (value.hasOwnProperty(type) && value.hasOwnProperty(id)) {
        return describedScriptValue(QVariantMap{{type, value.property(type).toString()}, {id, value.property(id).toInt()}});
    }
    QStringList members;
    // Stops after seven names, one more than memberNames shows: the seventh is what makes it add
    // "...", and a huge object is not walked to its end.
    for (QJSValueIterator it(value); it.hasNext() && members.size() <= 6;) {
        it.next();
        members.push_back(it.name());
    }
    return memberNames(members);
}

// A text as an error quotes it: at most 40 characters, and control characters escaped, so
// that the error stays one line.
QString cutText(const QString &text)
{
    // Counts characters of the original text, so the quoted form can be longer than 40 once some
    // are escaped.
    constexpr int shown = 40;
    QString quoted;
    for (const QChar c : text.left(shown)) {
        if (c == QLatin1Char('\n')) {
            quoted += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            quoted += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            quoted += QStringLiteral("\\t");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            quoted += c;
        }
    }
    return text.size() <= shown ? quoted : quoted + QStringLiteral("...");
}

} // namespace

// Called while an error is being put together, so a failure in here must not replace that error:
// it gives an empty text, for which conversionErrorDetails has a substitute.
QString describedScriptValue(const QVariant &value) noexcept
{
    try {
        const int type = value.userType();
        // A QJSValue variant is valid even when the script value in it is undefined, so it is
        // sorted out before the test for an invalid variant.
        if (type == qMetaTypeId<QJSValue>()) {
            return describedJsValue(value.value<QJSValue>());
        }
        if (!value.isValid()) {
            return QStringLiteral("undefined");
        }
        switch (type) {
        case QMetaType::Nullptr:
            return QStringLiteral("null");
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return QStringLiteral("the number ") + value.toString();
        case QMetaType::QString:
            return QStringLiteral("the text \"") + cutText(value.toString()) + QLatin1Char('"');
        case QMetaType::QByteArray:
            return QStringLiteral("an ArrayBuffer of %1 bytes").arg(value.toByteArray().size());
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return arrayOf(value.toList().size());
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            if (map.contains(QStringLiteral("_type")) && map.contains(QStringLiteral("_referenceId"))) {
                // The member holds the mangled name of the native type. One that demangles to
                // "vngeo::d3::Assembly" reads "the handle of an Assembly".
                const QByteArray mangled = map.value(QStringLiteral("_type")).toString().toUtf8();
                return QStringLiteral("the handle of ") +
                       typePhrase(scriptTypeOf(vnqtbase::demangledTypeName(mangled.constData())));
            }
            return memberNames(map.keys());
        }
        default:
            return QStringLiteral("a value of type ") + QString::fromLatin1(value.typeName());
        }
    } catch (...) {
        return {};
    }
}

QString conversionErrorMessage(const detail::ConversionException &error, std::string_view function)
{
    const std::string type = vnqtbase::demangledTypeName(error.typeName());
    const std::string text =
        "Error converting script argument of type " + type + " for function \"" + std::string(function) + '"';
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The text starts with a colon and no capital, to be read on from a message before it. The
// function is shown with its signature when the help knows it, else by its bare name.
QString conversionErrorDetails(const detail::ConversionException &error, std::string_view object,
                               std::string_view function, const QString &given)
{
    // The text carried by the error comes first, as it was set where the conversion failed and can
    // hold a closer reason, such as a value nested too deep; the caller's description is the
    // second choice.
    const QString value = !error.givenText().isEmpty() ? error.givenText()
                          : !given.isEmpty()           ? given
                                                       : QStringLiteral("another value");
    const std::string type = scriptTypeOf(vnqtbase::demangledTypeName(error.typeName()));
    QString text = QStringLiteral(": zorv.");
    if (!object.empty()) {
        text += fromView(object) + QLatin1Char('.');
    }
    const FunctionDoc *doc = findFunctionDoc(object, function);
    std::vector<std::string_view> meant;
    if (doc != nullptr) {
        text += QString::fromStdString(functionSignatureText(*doc));
        // Collects the parameters that could have been the refused one, as the exception knows the
        // type but not the position.
        for (const ParameterDoc &parameter : doc->parameters) {
            if (takes(parameter.type, type)) {
                meant.push_back(parameter.name);
            }
        }
    } else {
        text += fromView(function);
    }
    // A parameter is named only when it is the sole candidate. With two numbers in the signature
    // either could be meant, so the text says only that a number is taken.
    if (meant.size() == 1) {
        text += QStringLiteral(" takes ") + typePhrase(type) + QStringLiteral(" for ") + fromView(meant.front()) +
                QStringLiteral(" and got ") + value;
    } else if (type.empty()) {
        text += QStringLiteral(" got ") + value;
    } else {
        text += QStringLiteral(" got ") + value + QStringLiteral(" where it takes ") + typePhrase(type);
    }
    if (type == "Vertex") {
        text += QStringLiteral(" (a Vertex is an object {vertex, documentGraph} of the current graph, as "
                               "zorv.graph.vertices() gives them)");
    }
    return text;
}

// To be called from within a catch block: the bare throw picks up the exception being handled, and
// without one the program would terminate. It never returns normally.
void refuseConversion(const std::type_info &type, const QVariant &argument)
{
    try {
        throw;
    } catch (const detail::ValueBoundException &) {
        // Passed on unchanged, so that a value with too many members keeps its own kind of error,
        // for which valueBoundMessage has the text.
        throw;
    } catch (const detail::ConversionException &refused) {
        // The type becomes that of the whole argument in place of the inner part that failed,
        // while a description already given by the inner error is kept.
        throw detail::ConversionException(type, refused.givenText().isEmpty() ? describedScriptValue(argument)
                                                                              : refused.givenText());
    } catch (...) {
        throw detail::ConversionException(type, describedScriptValue(argument));
    }
}

QString valueBoundMessage(std::string_view function)
{
    const std::string text = "Error converting script argument for function \"" + std::string(function) +
                             "\": it holds more than " + std::to_string(maxScriptValueNodes) + " values";
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Needs an exception in flight, as refuseConversion does; rethrowing it is the way to sort it by
// type inside one function shared by several handlers.
QString currentExceptionMessage()
{
    try {
        throw;
    } catch (const VNexception &error) {
        return QString::fromStdString(error.what());
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

QByteArray bytesArgument(const QVariant &data)
{
    const int type = data.userType();
    // An invalid variant, which is how undefined arrives, passes this test and gives an empty byte
    // array. Maps and lists are refused by name, whatever canConvert says of them.
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList || type == QMetaType::QStringList ||
        (data.isValid() && !data.canConvert(QMetaType::QByteArray))) {
        throw detail::ConversionException(typeid(QByteArray), describedScriptValue(data));
    }
    return data.toByteArray();
}

namespace {

// The object of type T that a handle names as the referencer wrote it ({_type,
// _referenceId}), read from its two members; empty for any other argument, whose
// conversion takes the archive's way (with the errors of a handle of another type, of one
// no longer registered and of the null handle).
template <typename T>
std::shared_ptr<const T> flatHandle(ScriptReferencer &referencer, const QVariant &argument)
{
    // Script numbers are doubles, so the id is read as one and then has to be a whole number
    // within 32 bits.
    double id = 0;
    QString type;
    // Fails unless the object has exactly these two members with a string and a number. One of the
    // variables may be filled by then, but neither is used after a failure.
    if (!readFlatObject(argument, {{"_type", &type}, {"_referenceId", &id}})) {
        return nullptr;
    }
    const std::optional<std::int32_t> whole = vnqtbase::detail::wholeNumber<std::int32_t>(QVariant(id));
    // A handle of another class must not be looked up as T, so the type name has to match exactly
    // before the id is used.
    if (!whole || *whole < 0 || type.toStdString() != vnqtbase::detail::handleTypeName<T>()) {
        return nullptr;
    }
    return referencer.find<T>(*whole);
}

} // namespace

// Representations are handed to the script and back for every part of a sheet.
template <>
std::shared_ptr<const zorv::cam::TwoDimRepresentation>
fromQVariant<std::shared_ptr<const zorv::cam::TwoDimRepresentation>>(ScriptReferencer &referencer,
                                                                     const QVariant &argument)
{
    using Pointer = std::shared_ptr<const zorv::cam::TwoDimRepresentation>;
    // An empty pointer here means only that the shortcut did not apply, so it is not returned: the
    // archive decides, and reports the error if there is one.
    if (Pointer found = flatHandle<zorv::cam::TwoDimRepresentation>(referencer, argument)) {
        return found;
    }
    return archivedFromQVariant<Pointer>(referencer, argument);
}

// Makes the code of the conversions for these types here, where the template bodies are visible. A
// source that sees only the declarations links against these, so a further type used that way
// needs a line of its own.
template QString fromQVariant<QString>(ScriptReferencer &, const QVariant &);
template double fromQVariant<double>(ScriptReferencer &, const QVariant &);
template bool fromQVariant<bool>(ScriptReferencer &, const QVariant &);
template FileType fromQVariant<FileType>(ScriptReferencer &, const QVariant &);
template std::shared_ptr<const vngeo::d3::Assembly>
fromQVariant<std::shared_ptr<const vngeo::d3::Assembly>>(ScriptReferencer &, const QVariant &);
template QVariant toQVariant<QByteArray>(detail::ConstReferencer &, const QByteArray &);
template QVariant toQVariant<std::shared_ptr<const vngeo::d3::Assembly>>(
    ScriptReferencer &, const std::shared_ptr<const vngeo::d3::Assembly> &);
template QVariant toQVariant<std::vector<std::shared_ptr<const vngeo::d3::Assembly>>>(
    ScriptReferencer &, const std::vector<std::shared_ptr<const vngeo::d3::Assembly>> &);
template QVariant toQVariant<OrUndefined<std::shared_ptr<const vngeo::d3::Brep>>>(
    ScriptReferencer &, const OrUndefined<std::shared_ptr<const vngeo::d3::Brep>> &);
template QVariant toQVariant<std::shared_ptr<const vnqtbase::Future<QByteArray>>>(
    ScriptReferencer &, const std::shared_ptr<const vnqtbase::Future<QByteArray>> &);

} // namespace zorv::backend

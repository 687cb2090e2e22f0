// Fuzz target of the argument conversion of script values. The input is a small program
// that builds one script value in a script engine: numbers (NaN and the infinities among
// them), texts, booleans, null and undefined, arrays with holes, objects under the keys
// that the argument forms read, values wrapped a thousand or more levels deep in one step,
// values shared by several members and values that hold themselves. The value then goes
// through the converters of several argument types as a script function hands it over.
//
// Nothing may crash or throw anything but the conversion error. A value nested deeper
// than the limit is refused by every converter. Where the value is taken, its variant tree
// is what the engine's own conversion gives for it (safe there, as its depth is known),
// and converting it again gives the same tree.

#include "scriptconversionimpl.hpp"
#include "scripting/apivalues.hpp"
#include "scripting/vertexobject.hpp"

#include "vngeo/d2/archive.hpp"
#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vnlog.hpp"

#include <QCoreApplication>
#include <QJSEngine>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using zorv::backend::ApiReadonlyVector;
using zorv::backend::ScriptReferencer;
using zorv::backend::detail::ConversionException;

QJSEngine *engine = nullptr;

// The keys under which objects are built: those that the argument forms read, and one more.
const char *const keys[] = {"entries", "path", "outerPolygon", "innerPolygons", "vertex", "documentGraph",
                            "type", "content", "from", "to", "center", "ccw", "indices", "_type",
                            "_referenceId", "userData", "length", "a"};

// Reads the input byte by byte; past its end every read gives 0.
class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size)
        : data(data)
        , size(size)
    {
    }
    [[nodiscard]] bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    double number()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint64_t>(byte()) << (8 * i);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t *data;
    std::size_t size;
    std::size_t at = 0;
};

// A value and how many values it holds when written out (shared members counted each time
// they occur), so that sharing cannot build a value too large to walk.
struct Built
{
    QJSValue value;
    double size = 1;
};

constexpr double largestValue = 100000;

QJSValue wrapped(const QJSValue &value, bool asObject)
{
    if (asObject) {
        QJSValue object = engine->newObject();
        object.setProperty(QStringLiteral("a"), value);
        return object;
    }
    QJSValue array = engine->newArray(1);
    array.setProperty(0, value);
    return array;
}

QJSValue build(Input &input)
{
    std::vector<Built> stack;
    const auto pop = [&] {
        Built top = stack.empty() ? Built{QJSValue(QJSValue::UndefinedValue)} : stack.back();
        if (!stack.empty())
            stack.pop_back();
        return top;
    };
    // Wrapping costs one new value a level: a bound per input keeps each run short.
    int wrapsLeft = 20000;
    for (int step = 0; step < 512 && !input.done(); ++step) {
        const int kind = input.byte() % 14;
        switch (kind) {
        case 0:
            stack.push_back({QJSValue(input.number())});
            break;
        case 1:
            stack.push_back({QJSValue(static_cast<int>(input.byte()) - 8)});
            break;
        case 2: {
            QByteArray text;
            for (int n = input.byte() % 16; n > 0; --n)
                text.append(static_cast<char>(input.byte()));
            stack.push_back({QJSValue(QString::fromLatin1(text))});
            break;
        }
        case 3:
            stack.push_back({QJSValue(input.byte() % 2 == 0)});
            break;
        case 4:
            stack.push_back({QJSValue(input.byte() % 2 == 0 ? QJSValue::NullValue : QJSValue::UndefinedValue)});
            break;
        case 5: { // an array of the top items, with holes where the input says
            const int count = input.byte() % 8;
            const int length = count + input.byte() % 3;
            QJSValue array = engine->newArray(static_cast<uint>(length));
            double size = 1;
            for (int i = count - 1; i >= 0; --i) {
                const Built item = pop();
                array.setProperty(static_cast<quint32>(i), item.value);
                size += item.size;
            }
            stack.push_back({array, size});
            break;
        }
        case 6: { // the top item under a key of a new object, or of the object below it
            const Built item = pop();
            const QString key = QString::fromLatin1(keys[input.byte() % std::size(keys)]);
            if (!stack.empty() && stack.back().value.isObject() && !stack.back().value.isArray() &&
                stack.back().size + item.size <= largestValue) {
                stack.back().value.setProperty(key, item.value);
                stack.back().size += item.size;
            } else {
                QJSValue object = engine->newObject();
                object.setProperty(key, item.value);
                stack.push_back({object, item.size + 1});
            }
            break;
        }
        case 7:
        case 8: { // the top item wrapped many levels deep, in arrays or in objects
            Built item = pop();
            const int levels = std::min<int>(input.word() % 3000, wrapsLeft);
            wrapsLeft -= levels;
            for (int n = levels; n > 0; --n)
                item.value = wrapped(item.value, kind == 8);
            item.size += 1;
            stack.push_back(item);
            break;
        }
        case 9: // the top item once more: one value in two places
            if (!stack.empty() && stack.back().size * 2 <= largestValue)
                stack.push_back(stack.back());
            break;
        case 10: // the object or array below the top holds itself
            if (!stack.empty() && stack.back().value.isObject())
                stack.back().value.setProperty(QStringLiteral("a"), stack.back().value);
            break;
        case 11: { // a handle of an assembly, as scripts get them
            QJSValue handle = engine->newObject();
            handle.setProperty(QStringLiteral("_type"), QStringLiteral("St10shared_ptrIKN5vngeo2d38AssemblyEE"));
            handle.setProperty(QStringLiteral("_referenceId"), static_cast<int>(input.byte()) - 2);
            stack.push_back({handle, 1});
            break;
        }
        case 12:
            stack.push_back({engine->toScriptValue(QByteArray(input.byte() % 8, 'x'))});
            break;
        default:
            stack.push_back({engine->newArray(0)});
            break;
        }
    }
    return stack.empty() ? QJSValue() : stack.back().value;
}

// How a script function receives the value: objects and arrays as the engine's value,
// everything else as its variant.
QVariant argumentOf(const QJSValue &value)
{
    if (value.isObject())
        return QVariant::fromValue(value);
    return value.toVariant();
}

bool isNumber(const QVariant &v)
{
    return v.userType() == QMetaType::Int || v.userType() == QMetaType::Double;
}

// Equal trees; numbers by their value, NaN equal to NaN (the value interface hands a whole
// number over as an integer, where the engine's conversion may keep it a double). The
// recursion is as deep as the trees, which are bounded.
bool same(const QVariant &a, const QVariant &b)
{
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (a.userType() != b.userType())
        return false;
    if (a.userType() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (int i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i]))
                return false;
        return true;
    }
    if (a.userType() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j)
            if (!same(*i, *j))
                return false;
        return true;
    }
    return a == b;
}

// Whether the converter took the argument; anything but the conversion error ends the run.
template <typename T>
bool converts(ScriptReferencer &referencer, const QVariant &argument)
{
    try {
        (void)zorv::backend::fromQVariant<T>(referencer, argument);
        return true;
    } catch (const ConversionException &) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    vnlog::clearSinks();
    static QCoreApplication application(*argc, *argv);
    engine = new QJSEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    const QJSValue value = build(input);
    const QVariant argument = argumentOf(value);
    ScriptReferencer referencer;

    const bool within = zorv::backend::nestsWithin(argument);
    std::optional<QVariant> plain;
    try {
        plain = zorv::backend::plainScriptValue(argument);
    } catch (const ConversionException &) {
    }
    if (!within && plain)
        std::abort(); // too deep, yet taken
    if (plain) {
        if (!zorv::backend::nestsWithin(*plain))
            std::abort();
        // The engine's own conversion of the same value, now that its depth is known.
        if (value.isObject() && !same(*plain, value.toVariant()))
            std::abort();
        if (!same(*plain, zorv::backend::plainScriptValue(argument)))
            std::abort();
    }

    const bool taken[] = {
        converts<zorv::backend::VertexObject>(referencer, argument),
        converts<vngeo::d2::InnerOuterPolygon>(referencer, argument),
        converts<ApiReadonlyVector<vngeo::Point2d>>(referencer, argument),
        converts<ApiReadonlyVector<ApiReadonlyVector<std::int32_t>>>(referencer, argument),
        converts<zorv::ScriptObject<void>>(referencer, argument),
        converts<QVariant>(referencer, argument),
        converts<std::uint32_t>(referencer, argument),
        converts<QString>(referencer, argument),
    };
    if (!plain) {
        for (const bool took : taken)
            if (took)
                std::abort(); // refused as a whole, yet taken as some type
    }
    return 0;
}

#pragma once

// Conversion of script arguments to native values and of native results to script
// values. A script function converts its arguments with fromQVariant (the last argument
// first), turns a ConversionException into the script error of conversionErrorMessage,
// and returns its result through toQVariant. Shared native objects cross as handles
// registered in the run's referencer.
//
// This header declares the converters; the converters of the common types (below) are
// compiled once in the backend. Other types need scriptconversionimpl.hpp, which brings
// in the archives.

#include "zorvbackend/scripting/scriptreferencer.hpp"

#include <QJSValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

class QJSEngine;

namespace zorv::backend {

// Values stored as one variant without being taken apart.
template <typename T>
struct IsForward
    : std::bool_constant<std::is_same_v<T, QByteArray> || std::is_same_v<T, QVariant> ||
                         std::is_same_v<T, QVariantMap> || std::is_same_v<T, QVariantList> ||
                         std::is_same_v<T, QStringList>>
{
};

// Script functions never accept a null handle.
template <typename T>
struct DisallowInvalidPtr : std::true_type
{
};

// A result that may be undefined: the value, or std::monostate for `undefined`.
template <typename T>
using OrUndefined = std::variant<T, std::monostate>;

namespace detail {

// The referencer policy of results that hold no shared native objects: registers nothing.
struct ConstReferencer
{
};

// The only error of the argument converters; names the target type. Deliberately not a
// VNexception: it is handled by the script function that converts, nowhere else.
class ConversionException
{
public:
    explicit ConversionException(const std::type_info &type) noexcept;
    // A fixed type text: the mangled name of a type that the script's texts name, where
    // the native type converted to is another.
    explicit ConversionException(const char *typeText) noexcept
        : name(typeText)
    {
    }
    ConversionException(const char *typeText, QString given) noexcept
        : name(typeText)
        , given(std::move(given))
    {
    }
    // With the value that the script handed over, as the error tells it.
    ConversionException(const std::type_info &type, QString given) noexcept;

    // The mangled name of the target type.
    [[nodiscard]] const char *typeName() const noexcept { return name; }
    // The value that did not convert as the error tells it ("undefined", "the number 3");
    // empty where the converter did not know it.
    [[nodiscard]] const QString &givenText() const noexcept { return given; }

private:
    const char *name;
    QString given;
};

// An argument that holds more values than maxScriptValueNodes. Like ConversionException,
// handled by the script function that converts, and passed on unchanged by the converters
// that turn any other failure into the error of their own type.
struct ValueBoundException
{
};

} // namespace detail

// A script value as an error tells what a script handed over: "undefined", "null",
// "true", "the number 3", "the text "abc"" (a long text cut), "an array of 2 elements",
// "an object with the members a, b", "an ArrayBuffer of 4 bytes", "the handle of a
// TYPE". Never throws; empty where not even that can be said (no memory).
[[nodiscard]] QString describedScriptValue(const QVariant &value) noexcept;

// Called in a catch block of a conversion to `type`: the exception being handled becomes
// the conversion error of that type. Whatever failed (archive, enumeration name, memory),
// the script learns the type, the function and the value it handed over; a value refused
// for what it holds (its nesting) says so instead, and one past the count of values is
// passed on as it is.
[[noreturn]] void refuseConversion(const std::type_info &type, const QVariant &argument);

// The script error of a failed argument conversion:
// Error converting script argument of type <type> for function "<function>", the type
// named as C++ spells it (std::shared_ptr<zorv::cam::TwoDimRepresentation const>): the
// mangled name demangled, or the text as it stands where it is no mangled name.
[[nodiscard]] QString conversionErrorMessage(const detail::ConversionException &error, std::string_view function);

// What the conversion error goes on with, so that the script's author sees the way out:
// ": " and the function as the script called it with its signature from the help, what
// it got and, where the signature tells, which parameter of which type that was meant
// for: ': zorv.node.inputAssembly(Vertex vertex) takes a Vertex for vertex and got
// undefined'. `object` is the script object's name below zorv ("node", "" for zorv
// itself); `given` stands in where the error does not know the value.
[[nodiscard]] QString conversionErrorDetails(const detail::ConversionException &error, std::string_view object,
                                             std::string_view function, const QString &given = {});

// The script error of an argument that holds too many values:
// Error converting script argument for function "<function>": it holds more than 4194304 values
[[nodiscard]] QString valueBoundMessage(std::string_view function);

// One argument as a T, handles resolved through the run's referencer. Throws only
// detail::ConversionException; the argument is not changed.
template <typename T>
[[nodiscard]] T fromQVariant(ScriptReferencer &referencer, const QVariant &argument);

// The message of the exception being handled (the text of a VNexception or a standard
// exception, else "unknown exception"), for a script error. Call it only in a handler.
[[nodiscard]] QString currentExceptionMessage();

// The deepest nesting of arrays and objects in a script value that native code takes:
// the depth that the engine's JSON reader and the program's JSON documents read, so that
// whatever a script hands over can be written as JSON and read back. A plain value has
// depth 0, [] and {} depth 1, [[]] depth 2.
inline constexpr int maxScriptValueDepth = 1024;

// The most values that native code takes in one script value, counted as the value is
// written out: arrays, objects and all they hold, a member that several others share
// counted at each place (27 objects that each hold the next one twice make 2^27 values).
// Some four million values: more than a table of the largest size stored (4 MiB) holds.
inline constexpr std::size_t maxScriptValueNodes = std::size_t{1} << 22;

// Whether arrays and objects nest at most `depth` deep in the value: a script value (kept
// as the engine hands it over) or a tree of lists and maps. Measured step by step, never
// by recursion, so that a value of any depth is measured safely.
[[nodiscard]] bool nestsWithin(const QVariant &value, int depth = maxScriptValueDepth);
[[nodiscard]] bool nestsWithin(const QJSValue &value, int depth = maxScriptValueDepth);

// An argument as a tree of lists, maps and plain values, as the engine converts a script
// array or object, for the argument archive and for code that takes the value as it is.
// Other values come back as they are. A value nested deeper than maxScriptValueDepth
// throws ConversionException naming refusedAs: the engine's conversion recurses once per
// level. One that holds more than maxScriptValueNodes values throws ValueBoundException. In
// a run that was stopped (its deadline passed, the memory passed its ceiling) the
// conversion ends with ConversionException as soon as it sees the stop.
[[nodiscard]] QVariant plainScriptValue(const QVariant &argument, const std::type_info &refusedAs = typeid(QVariant));

// One member of a flat script object: its name and the place of its value, a number or
// a text.
struct FlatMember
{
    const char *name;
    std::variant<double *, QString *> place;
};

// Whether the argument is a plain script object (an object literal, or one without a
// prototype) of exactly the given members, each a number or a text as its place says, met
// in a run that goes on; their values are then in the places. Such an object converts to
// the same values as plainScriptValue gives and the archive reads; reading its members
// directly spares the tree of variants for the small records that scripts hand back again
// and again (vertex objects, handles). Any other argument gives false, and its conversion
// takes the archive's way, with its errors.
[[nodiscard]] bool readFlatObject(const QVariant &argument, std::initializer_list<FlatMember> members);

// A script value made once per engine from the source text and kept with the engine under
// the key (a function that the native code calls, for example).
[[nodiscard]] QJSValue engineScript(QJSEngine *engine, const char *key, const char *source);

// A byte argument: an ArrayBuffer gives its bytes, a text its UTF-8 bytes, undefined no
// bytes; a list, an object or a value without a byte form throws ConversionException.
[[nodiscard]] QByteArray bytesArgument(const QVariant &data);

// All arguments of a call, converted from the last to the first: when several are bad,
// the error names the last of them.
template <typename... Ts>
[[nodiscard]] std::tuple<Ts...> fromQVariants(ScriptReferencer &referencer,
                                              const std::array<QVariant, sizeof...(Ts)> &arguments)
{
    constexpr std::size_t count = sizeof...(Ts);
    using Types = std::tuple<Ts...>;
    std::tuple<std::optional<Ts>...> converted;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (std::get<count - 1 - I>(converted).emplace(
             fromQVariant<std::tuple_element_t<count - 1 - I, Types>>(referencer, arguments[count - 1 - I])),
         ...);
    }(std::index_sequence_for<Ts...>{});
    return std::apply([](auto &...value) { return Types(std::move(*value)...); }, converted);
}

// A result with no shared native objects.
template <typename T>
[[nodiscard]] QVariant toQVariant(detail::ConstReferencer &referencer, const T &value);

// A result that holds shared native objects; they are registered in the run's referencer
// and become handles.
template <typename T>
[[nodiscard]] QVariant toQVariant(ScriptReferencer &referencer, const T &value);

} // namespace zorv::backend

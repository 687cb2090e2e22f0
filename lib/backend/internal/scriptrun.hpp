#pragma once

// How one script run turns into a ScriptResult: argument conversion into script values,
// classification of the run's final value, and the copy of what the script returned.

#include "zorvbackend/scriptresult.hpp"

#include <QJSValue>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class QJSEngine;

namespace zorv::backend {

// How a run's script ended: with its value, or by throwing it. The engine hands back a
// thrown value like a returned one, so a throw of a string or a number would otherwise
// read as success.
struct RunOutcome
{
    QJSValue value;
    bool thrown = false;
};

// Makes the engine's Array.prototype.forEach, %TypedArray%.prototype.forEach,
// Array.prototype.sort (with a comparison function) and Object.values end at the first
// throw of their callback or getter, as a script loop does. The engine's own ones call the
// next one with the error still pending: the native call that comes first in it then
// runs, and its own error takes the place of the first.
// Makes Array.prototype.join, toString and toLocaleString safe on arrays that hold
// themselves or nest deep: the engine's own ones recurse natively without a bound, so that
// the text of an array that holds itself (String(a), a template, a value that native code
// reads as a text) ended the program. An array met again inside its own text gives the
// empty text, and one nested too deep a RangeError.
// Replaces Proxy and JSON.parse as replaceRecursiveBuiltins says, and JSON.stringify and
// the console's output as replaceUnsafeTexts says.
// Called once on each new engine, after its console extension and before any script runs.
void replaceUnsafeBuiltins(QJSEngine *engine);

// Makes Proxy and JSON.parse safe on values that the engine's own ones take by native
// recursion or on a native stack without a look at its end: every proxy that a script
// makes carries out each operation through a script function (so that the engine's count
// of calls bounds a chain of proxies, or a prototype chain that leads back to a proxy,
// with a RangeError), and one that would lie deeper than maxScriptValueDepth proxies (as
// target or handler) is refused with a RangeError when it is made; a JSON text whose
// arrays hold more values at once than half the engine's stack of script values (and than
// maxScriptValueNodes) is refused with a RangeError that names their number. `placed` is the builtins' function that gives their errors the
// place of the script's call. Returns the function that tells whether a value is a proxy
// made by a script.
[[nodiscard]] QJSValue replaceRecursiveBuiltins(QJSEngine *engine, const QJSValue &placed);

// The file name of the replaced built-ins, which their errors do not keep: they are given
// the file and line of the script's call.
[[nodiscard]] QString builtinsFileName();

// Makes JSON.stringify and the console's text of arrays safe on values of any depth and on
// replacers and toJSON functions that hand out ever deeper values: the engine's own walk a
// value by native recursion without a bound. A value nested deeper than
// maxScriptValueDepth is refused with a RangeError of jsonDepthMessage(); the console
// writes an array nested deeper as [...]. `placed` is the builtins' function that gives
// their errors the place of the script's call, `isProxy` the one that tells a proxy that a
// script made.
void replaceUnsafeTexts(QJSEngine *engine, const QJSValue &placed, const QJSValue &isProxy);

// "JSON.stringify: the value nests deeper than 1024 levels"
[[nodiscard]] QString jsonDepthMessage();

// Arguments of a run as script values, in order.
[[nodiscard]] QList<QJSValue> processArgumentList(QJSEngine *engine, const QVariantList &args);

// One argument: scalars, maps (in ascending key order) and lists; anything else is
// undefined, with a log line. Integers outside 32 bits become numbers, not truncated.
[[nodiscard]] QJSValue toQJSValue(QJSEngine *engine, const QVariant &value);

// The JSON text that the stringify installed by replaceUnsafeTexts gives of a value (a
// script that replaces JSON.stringify later changes neither this nor resultCopy): the
// text, or undefined; or thrown with what was thrown (a value that holds itself, one
// nested too deep, one of more than maxScriptValueNodes values, what a toJSON threw).
[[nodiscard]] RunOutcome jsonText(QJSEngine *engine, const QJSValue &value);

// A run's result as native code takes it: what JSON.stringify keeps of the value, read
// back, as lists, maps and plain values (null members stay, undefined and function members
// go, toJSON is honoured, so that a Date gives its ISO text, array holes and undefined or
// function elements become null; an invalid variant when nothing is kept); or why there
// is none: "it nests deeper than 1024 levels", "it holds more than 4194304 values" (each
// member counted at each place where it is written, so that a value whose members share
// parts counts as its JSON text would), the error of a value that holds itself ("TypeError:
// Type error") or what a toJSON or a getter threw, or "the run was stopped" when the run's
// deadline passed or the memory passed its ceiling during the copy. Made in time linear
// in the values written.
struct ResultCopy
{
    QVariant value;
    std::optional<QString> refusal;
};
[[nodiscard]] ResultCopy resultCopy(QJSEngine *engine, const QJSValue &value);

// Whether a thrown value is JSON.stringify's refusal of a value nested too deep.
[[nodiscard]] bool isDepthRefusal(const QJSValue &thrown);
// Whether a thrown value is the refusal of a value of more than maxScriptValueNodes values
// (by jsonText).
[[nodiscard]] bool isValueBoundRefusal(const QJSValue &thrown);

// The error text of a thrown value that is no error object: its string form, JSON text
// for an object (the string form where it has none, as for a cyclic one).
[[nodiscard]] QString thrownText(QJSEngine *engine, const QJSValue &value);

// The parser ran out of input: an error whose message contains "Expected token".
[[nodiscard]] bool isIncompleteError(const QJSValue &value);

// Whether the syntax error of a script text lies at the end of the text, so that more
// text could complete it (as opposed to an error in the middle of a line).
[[nodiscard]] bool errorIsAtEndOfText(QJSEngine *engine, const QJSValue &error, const QString &script,
                                      const QString &fileName);

// Calls the function with the arguments as the engine's own call does (the global object
// as this).
[[nodiscard]] RunOutcome callFunction(QJSEngine *engine, const QJSValue &function, const QList<QJSValue> &args);

// Evaluates a script text as QJSEngine::evaluate does (the file name, line 1). A text that
// does not parse runs nothing and gives its syntax error, as returned.
[[nodiscard]] RunOutcome evaluateText(QJSEngine *engine, const QString &script, const QString &fileName);

// The final value of a run as a result: Success with a copy of the value, Incomplete
// (when allowed) or Error with the error text "In script "file" at line l:c: ..."; a value
// that has no JSON form (a cyclic one) is an Error too. A thrown value that is no error
// object is an Error whose text is the value's string form (JSON text for an object).
[[nodiscard]] zorv::ScriptResult processResult(QJSEngine *engine, const QString &runId, const RunOutcome &outcome,
                                               const QString &documentGraphAddress, bool incompleteAllowed = true);
[[nodiscard]] zorv::ScriptResult processResult(QJSEngine *engine, const QString &runId, const QJSValue &value,
                                               const QString &documentGraphAddress, bool incompleteAllowed = true);

} // namespace zorv::backend

#pragma once

// How one script run turns into a ScriptResult: argument conversion into script values,
// classification of the run's final value, and the copy of what the script returned.

#include "scriptresult.hpp"

#include <QJSValue>
#include <QList>
#include <QString>
#include <QVariantList>

class QJSEngine;

namespace zorv::backend {

// Arguments of a run as script values, in order.
[[nodiscard]] QList<QJSValue> processArgumentList(QJSEngine *engine, const QVariantList &args);

// One argument: scalars, maps (in ascending key order) and lists; anything else is
// undefined, with a log line. Integers outside 32 bits become numbers, not truncated.
[[nodiscard]] QJSValue toQJSValue(QJSEngine *engine, const QVariant &value);

// A copy in fresh engine objects of what JSON.stringify keeps of the value: null members
// stay, undefined and function members go, toJSON is honoured (a Date gives its ISO text),
// array holes and undefined or function elements become null. Undefined when nothing is
// kept; the conversion's error (a cyclic value) when there is none.
[[nodiscard]] QJSValue deepCopy(QJSEngine *engine, const QJSValue &value);

// The parser ran out of input: an error whose message contains "Expected token".
[[nodiscard]] bool isIncompleteError(const QJSValue &value);

// Whether the syntax error of a script text lies at the end of the text, so that more
// text could complete it (as opposed to an error in the middle of a line).
[[nodiscard]] bool errorIsAtEndOfText(QJSEngine *engine, const QJSValue &error, const QString &script,
                                      const QString &fileName);

// The final value of a run as a result: Success with a copy of the value, Incomplete
// (when allowed) or Error with the error text "In script "file" at line l:c: ..."; a value
// that has no JSON form (a cyclic one) is an Error too.
[[nodiscard]] zorv::ScriptResult processResult(QJSEngine *engine, const QString &runId, const QJSValue &value,
                                               const QString &documentGraphAddress, bool incompleteAllowed = true);

} // namespace zorv::backend

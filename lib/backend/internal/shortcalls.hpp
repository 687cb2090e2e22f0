#pragma once

// The script engine refuses a call of a script object's function with fewer arguments
// than the function takes before the function runs, with an error of its own,
// "Insufficient arguments", that names no function. This finds the function from the
// script's text and makes the error name it.

#include "scriptrun.hpp"

#include <QString>

#include <optional>
#include <vector>

class QJSEngine;

namespace zorv::backend {

// The calls of script object functions in a text, with the number of arguments each was
// given: "zorv.geo.brep.faceArea(b, 3)" gives {"zorv.geo.brep.faceArea", 2}.
struct ScriptCall
{
    QString function;
    int arguments = 0;
    int end = 0; // the index of its closing parenthesis in the text
};

// The calls of functions of zorv below it ("zorv.a.b(") that begin on line `line` (from 1)
// of the text or inside the parentheses of one that does, in text order. A call whose
// closing parenthesis is not found is left out.
[[nodiscard]] std::vector<ScriptCall> scriptObjectCalls(const QString &text, int line);

// What the engine's error goes on with for the call of `function` (a dotted name) with
// `given` arguments: ": zorv.geo.brep.faceArea(Brep brep, number fd) takes 2 arguments and
// got 1"; nothing when the help has no such function or it takes no more than given.
[[nodiscard]] std::optional<QString> shortCallText(const QString &function, int given);

// The outcome of a run with the engine's "Insufficient arguments" error made to name the
// function, where it can be found; any other outcome as it is.
// `callee`: the script text of a text run whose value was a function and was called
// without arguments (a shell line "zorv.geo.brep.faceArea"); its error then gets the text's
// file name and line 1, as the text's own errors have. `text` and `fileName`: the script
// text of a text run and its file name; errors of other files (modules) are looked up in
// the file that the error names.
[[nodiscard]] RunOutcome namedShortCall(QJSEngine *engine, const RunOutcome &outcome, const QString &callee,
                                        const QString &text, const QString &fileName);

} // namespace zorv::backend

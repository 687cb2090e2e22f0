#pragma once

// The script value of a layered drawing, made in the engine. createLayered hands scripts
// an object with the three members of the drawing's value form whose contents are made
// only when a script first reads or writes one of them; until then the object carries the
// native drawing, and the functions that take a drawing use it as it is instead of
// converting the value back. Paths of a drawing are made directly as script values too:
// a tree of variant maps, converted by the engine, costs a new key text per member, and
// the collections that those texts start grow with the drawing.

#include "vngeo/d2/layered.hpp"
#include "vngeo/d2/path.hpp"

#include <QJSValue>
#include <QVariant>

#include <memory>
#include <vector>

class QJSEngine;

namespace zorv::backend {

// The drawing's value, its contents made on first use.
[[nodiscard]] QJSValue layeredScriptValue(QJSEngine &engine, std::shared_ptr<const vngeo::d2::Layered> drawing);

// The native drawing of a value made by layeredScriptValue whose contents no script has
// touched; null for any other value.
[[nodiscard]] std::shared_ptr<const vngeo::d2::Layered> untouchedLayered(const QVariant &value);

// The paths as lists of script segments ({type, content}), one list per path.
[[nodiscard]] QJSValue scriptPathsValue(QJSEngine &engine, const std::vector<const vngeo::d2::Path *> &paths);

} // namespace zorv::backend

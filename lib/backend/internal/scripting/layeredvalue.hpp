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

#include <cstdint>
#include <memory>
#include <vector>

class QJSEngine;

namespace zorv::backend {

class ScriptReferencer;

// The drawing's value, its contents made on first use.
[[nodiscard]] QJSValue layeredScriptValue(QJSEngine &engine, std::shared_ptr<const vngeo::d2::Layered> drawing);

// The native drawing of a value made by layeredScriptValue whose contents no script has
// touched; null for any other value.
[[nodiscard]] std::shared_ptr<const vngeo::d2::Layered> untouchedLayered(const QVariant &value);

// What a function reads of a drawing: every layer's name and number (layerList), the index
// of the layers it names (of every layer with everyLayer), and the paths that those name
// (withPaths).
struct LayeredReading
{
    bool layerList = false;
    bool everyLayer = false;
    std::vector<std::int32_t> indexLayers;
    bool withPaths = false;
};

// The drawing of a script value in the plain form (the members of a value that
// createLayered made once a script has read them, a parsed JSON copy, a literal), read by
// a script function in one pass instead of member by member through variants: the layers
// as far as `reading` asks, the rest left empty (no names, no index, paths without
// segments). Each call so pays for the layers, the index and the paths it uses, whatever
// the script has read or written before. Null for a value in any other form, or one that the conversion would
// refuse: the caller converts it then, with the conversion's own result or error.
[[nodiscard]] std::shared_ptr<const vngeo::d2::Layered> readLayered(QJSEngine &engine, const QVariant &value,
                                                                    const LayeredReading &reading);

// What the drawing functions read of a drawing: its layers, the index of some layers, with
// or without their paths, everything.
[[nodiscard]] LayeredReading layerList();
[[nodiscard]] LayeredReading everyPath();
[[nodiscard]] LayeredReading indexOf(std::vector<std::int32_t> layers);
[[nodiscard]] LayeredReading pathsOf(std::vector<std::int32_t> layers);

// A drawing argument: the native drawing of a value that createLayered made and no script
// has touched; else, for a value in the plain form, what the function reads of it (see
// readLayered); else the value converted, which throws the conversion's error.
[[nodiscard]] std::shared_ptr<const vngeo::d2::Layered> layeredArgument(ScriptReferencer &referencer, QJSEngine *engine,
                                                                        const QVariant &value,
                                                                        const LayeredReading &reading);

// The paths as lists of script segments ({type, content}), one list per path.
[[nodiscard]] QJSValue scriptPathsValue(QJSEngine &engine, const std::vector<const vngeo::d2::Path *> &paths);

} // namespace zorv::backend

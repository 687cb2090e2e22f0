#pragma once

#include <QVariantMap>

namespace zorv {

// Free data of a graph, a node or an article, written by scripts; scripts see a plain
// object.
using UserData = QVariantMap;

} // namespace zorv

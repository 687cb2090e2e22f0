/*
 * Gathers the backend's signal argument types in one include and gives Verdigris the names of
 * those registered here; the database and version types register theirs in their own headers.
 */
#pragma once

// Names under which the backend's signal arguments appear in meta-objects.

#include "zorvbackend/databasetypes.hpp"
#include "zorvbackend/guidata.hpp"
#include "zorvbackend/pendingtypes.hpp"
#include "zorvbackend/programversion.hpp"
#include "zorvbackend/scriptlocations.hpp"
#include "zorvbackend/scriptresult.hpp"

#include <QImage>
#include <QMutex>
#include <QWaitCondition>
#include <QStringList>

#include <wobjectdefs.h>

#include <optional>

// Each line specializes a Verdigris template, so it must stay at global scope and precede the
// signals or slots that use the type. The spelling becomes the name by which queued connections
// look up the metatype, so runtime registration must match it.
W_REGISTER_ARGTYPE(std::shared_ptr<const zorv::DocumentGraph>)
W_REGISTER_ARGTYPE(vnstd::vector<zorv::rowapi::Type>)
W_REGISTER_ARGTYPE(zorv::rowapi::AnyTables)
W_REGISTER_ARGTYPE(zorv::api::ui::WidgetConfig)
W_REGISTER_ARGTYPE(std::optional<zorv::api::ui::WidgetResult> *)
W_REGISTER_ARGTYPE(QMutex *)
W_REGISTER_ARGTYPE(QWaitCondition *)
W_REGISTER_ARGTYPE(zorv::api::internal::GuiData)
W_REGISTER_ARGTYPE(zorv::UserData)

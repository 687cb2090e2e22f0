#pragma once

// The registry of native objects that scripts hold as handles.

#include <future.hpp>
#include <pendingtypes.hpp>
#include <sharedptrreferencer.hpp>
#include <vnstdvector.hpp>

#include <QByteArray>

#include <memory>
#include <optional>

namespace zorv::backend {

using ScriptReferencer = vnqtbase::SharedPtrReferencer<
    vngeo::d3::Assembly, vngeo::d3::Brep, zorv::cam::TwoDimRepresentation, vngeo::d2::Scene,
    vnqtbase::Future<QByteArray>, vnqtbase::Future<vnstd::vector<zorv::backend::MeasurementScene>>,
    vnqtbase::Future<bool>, vnqtbase::Future<vngeo::d2::Polygon>,
    vnqtbase::Future<vnstd::vector<zorv::cam::nest3::ResultBox>>,
    vnqtbase::Future<std::optional<std::shared_ptr<const zorv::cam::TwoDimRepresentation>>>>;

} // namespace zorv::backend

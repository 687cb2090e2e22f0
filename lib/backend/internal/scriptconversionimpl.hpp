#pragma once

// The converters of scriptconversion.hpp for any type with cereal functions. Include it
// where a script object converts a type of its own; the common types are compiled once
// in scriptconversion.cpp.

#include "scripting/filetype.hpp"
#include "scripting/scriptconversion.hpp"

#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/qvariantoutputarchive.hpp"

#include <cereal/types/vector.hpp>

#include <memory>
#include <vector>

namespace zorv::backend {

// Strict: a script value is never taken for another (a number for a list, NaN for a
// vertex number).
using ScriptInputArchive = vnqtbase::QVariantInputArchive<ScriptReferencer, vnqtbase::detail::AlwayFalseImpl,
                                                          IsForward, DisallowInvalidPtr, false, true>;
using ScriptOutputArchive = vnqtbase::QVariantOutputArchive<ScriptReferencer, vnqtbase::detail::AlwayFalseImpl,
                                                            IsForward, DisallowInvalidPtr, false, false>;
// Results that carry the class version of the first record of each versioned type.
using VersionedScriptOutputArchive = vnqtbase::QVariantOutputArchive<ScriptReferencer, vnqtbase::detail::AlwayFalseImpl,
                                                                     IsForward, DisallowInvalidPtr, true, false>;
using ConstOutputArchive = vnqtbase::QVariantOutputArchive<detail::ConstReferencer, vnqtbase::detail::AlwayFalseImpl,
                                                           IsForward, DisallowInvalidPtr, false, false>;

// An argument read by the strict archive from its tree of variants (plainScriptValue): what
// fromQVariant does for every type, and what a type's own converter falls back on where
// its quicker reading does not apply.
template <typename T>
T archivedFromQVariant(ScriptReferencer &referencer, const QVariant &argument)
{
    try {
        ScriptInputArchive archive(plainScriptValue(argument), &referencer);
        T value{};
        archive(value);
        return value;
    } catch (...) {
        refuseConversion(typeid(T), argument);
    }
}

template <typename T>
T fromQVariant(ScriptReferencer &referencer, const QVariant &argument)
{
    return archivedFromQVariant<T>(referencer, argument);
}

// The value written by the given output archive; the result is complete once the archive
// is gone.
template <typename Archive, typename Referencer, typename T>
QVariant writtenQVariant(Referencer &referencer, const T &value)
{
    QVariant result;
    {
        Archive archive(result, referencer);
        archive(value);
    }
    return result;
}

template <typename T>
QVariant toQVariant(detail::ConstReferencer &referencer, const T &value)
{
    return writtenQVariant<ConstOutputArchive>(referencer, value);
}

template <typename T>
QVariant toQVariant(ScriptReferencer &referencer, const T &value)
{
    return writtenQVariant<ScriptOutputArchive>(referencer, value);
}

// Compiled once, in scriptconversion.cpp.
extern template QString fromQVariant<QString>(ScriptReferencer &, const QVariant &);
extern template double fromQVariant<double>(ScriptReferencer &, const QVariant &);
extern template bool fromQVariant<bool>(ScriptReferencer &, const QVariant &);
extern template FileType fromQVariant<FileType>(ScriptReferencer &, const QVariant &);
extern template std::shared_ptr<const vngeo::d3::Assembly>
fromQVariant<std::shared_ptr<const vngeo::d3::Assembly>>(ScriptReferencer &, const QVariant &);
// The representation handle of cam.bend and cam.util, read from its members where it is
// the plain record that the referencer wrote.
template <>
std::shared_ptr<const zorv::cam::TwoDimRepresentation>
fromQVariant<std::shared_ptr<const zorv::cam::TwoDimRepresentation>>(ScriptReferencer &, const QVariant &);
extern template QVariant toQVariant<QByteArray>(detail::ConstReferencer &, const QByteArray &);
extern template QVariant toQVariant<std::shared_ptr<const vngeo::d3::Assembly>>(
    ScriptReferencer &, const std::shared_ptr<const vngeo::d3::Assembly> &);
extern template QVariant toQVariant<std::vector<std::shared_ptr<const vngeo::d3::Assembly>>>(
    ScriptReferencer &, const std::vector<std::shared_ptr<const vngeo::d3::Assembly>> &);
extern template QVariant toQVariant<OrUndefined<std::shared_ptr<const vngeo::d3::Brep>>>(
    ScriptReferencer &, const OrUndefined<std::shared_ptr<const vngeo::d3::Brep>> &);
extern template QVariant toQVariant<std::shared_ptr<const vnqtbase::Future<QByteArray>>>(
    ScriptReferencer &, const std::shared_ptr<const vnqtbase::Future<QByteArray>> &);

} // namespace zorv::backend

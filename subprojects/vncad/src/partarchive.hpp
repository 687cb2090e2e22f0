/*
 * Writes a part to a cereal archive and rebuilds it from one. Part::save visits each feature and
 * Part::load switches on the stored index; the helpers come in pairs, and each reader must take
 * its fields in exactly the order its writer put them. Pointers between sheet properties travel as
 * list positions and are joined again once all properties are read. Version 0 takes a path of its
 * own through readLegacyFeatures, and both paths end by binding the sheet graphs.
 */
#pragma once

// The stored form of parts in the program's cereal archives (class version 1):
// "brep", then "features" as a count and per feature its variant index (unsigned 32-bit,
// the order of Feature) and its members in declaration order. A sheet stores thickness,
// the reference length of its distance cache, its relations as a list of properties
// (face uses, index of the opposite property or -1) plus a list of (face use, property
// index or -1), and both surface graphs; the distance cache itself is not stored. A
// loaded part has its sheet graphs bound to its B-rep.

#include "legacyfeaturesarchive.hpp"
#include "part.hpp"

#include <d3/archive.hpp>
#include <d3/facegrapharchive.hpp>

#include <vnexception.hpp>

#include <cereal/cereal.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace vncad::Internal {

template <typename Archive, typename D>
void saveNumbers(Archive &archive, const vnstd::vector<D> &list)
{
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(list.size())));
    for (const D d : list) {
        if constexpr (std::is_integral_v<D>) {
            archive(static_cast<std::uint32_t>(d));
        } else {
            archive(static_cast<std::uint32_t>(d.value()));
        }
    }
}

template <typename Archive, typename D>
void loadNumbers(Archive &archive, vnstd::vector<D> &list)
{
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    // The count comes from the archive, so it is checked against the 4 bytes that each stored
    // number takes before the loop runs on it.
    vngeo::d3::StoredBytesBound::check(count, 4);
    list.clear();
    for (cereal::size_type i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        archive(value);
        list.push_back(D(value));
    }
}

template <typename Archive>
void saveProtrusion(Archive &archive, const Protrusion &p)
{
    // The vertex is widened to 64 bits so that the stored form does not depend on the width of
    // vngraph::Vertex.
    archive(static_cast<std::uint64_t>(p.vertex), p.protrusionGraph, p.upperSurfaceGraphFlag);
}

template <typename Archive>
void loadProtrusion(Archive &archive, Protrusion &p)
{
    std::uint64_t vertex = 0;
    archive(vertex, p.protrusionGraph, p.upperSurfaceGraphFlag);
    p.vertex = static_cast<vngraph::Vertex>(vertex);
}

template <typename Archive>
void saveSheet(Archive &archive, const Sheet &sheet)
{
    archive(sheet.thickness, sheet.faceDistances.tolerance());
    // Several face uses can share a property, so each distinct one gets a number and is written
    // once. If uses 4 and 5 share one property, 6 has another and 7 has none, two properties are
    // stored with the entries (4, 0), (5, 0), (6, 1) and (7, -1). The numbers follow the iteration
    // order of the relations and have a meaning only within this sheet.
    std::map<const SheetSurfaceProperty *, std::int64_t> index;
    std::vector<const SheetSurfaceProperty *> properties;
    std::vector<std::pair<std::uint32_t, std::int64_t>> entries;
    if (sheet.surfaceRelations) {
        for (const auto &[use, property] : *sheet.surfaceRelations) {
            std::int64_t i = -1;
            if (property) {
                // emplace keeps a number that is already there. A new property gets the current
                // list size, which is the position push_back then gives it, so number and position
                // agree.
                const auto [it, added] = index.emplace(property.get(), static_cast<std::int64_t>(properties.size()));
                if (added) {
                    properties.push_back(property.get());
                }
                i = it->second;
            }
            entries.emplace_back(use.value(), i);
        }
    }
    // The flag keeps a sheet without relations apart from one whose relations are empty, as both
    // write two counts of 0.
    archive(static_cast<bool>(sheet.surfaceRelations));
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(properties.size())));
    for (const SheetSurfaceProperty *p : properties) {
        saveNumbers(archive, p->faceUses);
        const auto opposite = p->opposite.lock();
        // An opposite that has expired, or that no face use in the relations points to, is stored
        // as -1 and has no link after loading.
        const auto found = opposite ? index.find(opposite.get()) : index.end();
        archive(found == index.end() ? std::int64_t{-1} : found->second);
    }
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(entries.size())));
    for (const auto &[use, i] : entries) {
        archive(use, i);
    }
    archive(sheet.surfaceGraph, sheet.lowerSurfaceGraph);
}

template <typename Archive>
void loadSheet(Archive &archive, Sheet &sheet, const std::shared_ptr<const vngeo::d3::Brep> &brep)
{
    double reference = 0;
    bool hasRelations = false;
    archive(sheet.thickness, reference);
    vngeo::Internal::loadFlag(archive, "hasRelations", hasRelations);
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    // Even a property without face uses takes 16 bytes: a 64-bit count and a 64-bit opposite
    // index.
    vngeo::d3::StoredBytesBound::check(count, 16);
    std::vector<std::shared_ptr<SheetSurfaceProperty>> properties;
    std::vector<std::int64_t> opposites;
    for (cereal::size_type i = 0; i < count; ++i) {
        auto p = std::make_shared<SheetSurfaceProperty>();
        loadNumbers(archive, p->faceUses);
        std::int64_t opposite = -1;
        archive(opposite);
        properties.push_back(std::move(p));
        opposites.push_back(opposite);
    }
    // The links need a second pass because an opposite can come later in the list: property 0 may
    // name property 1, which does not exist yet when 0 is read. Any negative index leaves the link
    // empty.
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (opposites[i] >= static_cast<std::int64_t>(properties.size())) {
            throw VNCerealException("Sheet: opposite property out of range");
        }
        if (opposites[i] >= 0) {
            properties[i]->opposite = properties[static_cast<std::size_t>(opposites[i])];
        }
    }
    archive(cereal::make_size_tag(count));
    // An entry takes 12 bytes: 4 for the face use and 8 for the property index.
    vngeo::d3::StoredBytesBound::check(count, 12);
    auto relations = std::make_shared<SurfaceRelations>();
    for (cereal::size_type i = 0; i < count; ++i) {
        std::uint32_t use = 0;
        std::int64_t p = -1;
        archive(use, p);
        if (p >= static_cast<std::int64_t>(properties.size())) {
            throw VNCerealException("Sheet: property out of range");
        }
        (*relations)[FaceUseDescriptor(use)] = p < 0 ? nullptr : properties[static_cast<std::size_t>(p)];
    }
    // The relations own the properties, while the opposite links are weak. A property that no
    // entry names is therefore freed when this function returns.
    sheet.surfaceRelations = hasRelations ? std::move(relations) : nullptr;
    archive(sheet.surfaceGraph, sheet.lowerSurfaceGraph);
    sheet.brep = brep;
    if (brep) {
        // The matrix is built anew from the B-rep and the stored length; without a B-rep the sheet
        // keeps the one it was constructed with.
        sheet.faceDistances = vngeo::d3::FaceDistanceMatrix(brep, reference);
    }
}

} // namespace vncad::Internal

namespace vncad {

template <typename Archive>
void Part::save(Archive &archive, std::uint32_t /*version*/) const
{
    archive(cereal::make_nvp("brep", solid));
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(list.size())));
    for (const Feature &feature : list) {
        // The index of a valueless variant is variant_npos, which load would reject as an unknown
        // kind, so saving stops before it is written.
        if (feature.valueless_by_exception()) {
            throw VNCerealException("Part: a feature without value");
        }
        archive(static_cast<std::uint32_t>(feature.index()));
        std::visit(
            [&](const auto &f) {
                using T = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<T, Sheet>) {
                    Internal::saveSheet(archive, f);
                } else if constexpr (std::is_same_v<T, Beading>) {
                    Internal::saveProtrusion(archive, f.upperProtrusion);
                    Internal::saveProtrusion(archive, f.lowerProtrusion);
                } else if constexpr (std::is_same_v<T, CircularTube>) {
                    archive(f.brep);
                    Internal::saveNumbers(archive, f.faceUses);
                    Internal::saveNumbers(archive, f.otherFaceUses);
                    Internal::saveNumbers(archive, f.remainingFaceUses);
                } else {
                    // Protrusion, Pocket and Countersinking all store the protrusion members
                    // first. Only Pocket adds its own, the rim and then the depth, and load reads
                    // them in that order.
                    Internal::saveProtrusion(archive, f);
                    if constexpr (std::is_same_v<T, Pocket>) {
                        Internal::saveNumbers(archive, vnstd::vector<std::uint32_t>(f.rimLoopUses.begin(), f.rimLoopUses.end()));
                        archive(f.depth);
                    }
                }
            },
            feature);
    }
}

template <typename Archive>
void Part::load(Archive &archive, std::uint32_t version)
{
    if (version == 0) {
        // Older documents: the features as objects of their own, converted at once.
        std::shared_ptr<const vngeo::d3::Brep> brep;
        archive(cereal::make_nvp("brep", brep));
        std::vector<Feature> features = Internal::readLegacyFeatures(archive);
        if (!brep) {
            throw VNCerealException("Brep invalid");
        }
        for (Feature &feature : features) {
            if (auto *sheet = std::get_if<Sheet>(&feature)) {
                // The matrix needs a B-rep, so it is made after the null check and before brep is
                // moved into solid. The members are set only after that, so a throw above leaves
                // the part as it was.
                sheet->faceDistances = vngeo::d3::FaceDistanceMatrix(brep, sheet->thickness);
            }
        }
        solid = std::move(brep);
        list = std::move(features);
        bindSheetGraphsToBrep();
        return;
    }
    if (version != classVersion) {
        throw VNCerealException("Part: unknown stored version");
    }
    // The B-rep has to come before the features, because loadSheet uses solid to build the
    // distances.
    archive(cereal::make_nvp("brep", solid));
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    vngeo::d3::StoredBytesBound::check(count, 4);
    list.clear();
    for (cereal::size_type i = 0; i < count; ++i) {
        std::uint32_t index = 0;
        archive(index);
        switch (index) {
        case 0: {
            Sheet sheet(nullptr);
            Internal::loadSheet(archive, sheet, solid);
            list.emplace_back(std::move(sheet));
            break;
        }
        // Protrusion and Countersinking have the same stored members, so one branch reads both and
        // the index alone decides which type goes into the list.
        case 1:
        case 4: {
            Protrusion p;
            Internal::loadProtrusion(archive, p);
            if (index == 1) {
                list.emplace_back(std::move(p));
            } else {
                list.emplace_back(Countersinking{std::move(p)});
            }
            break;
        }
        case 2: {
            Beading b;
            Internal::loadProtrusion(archive, b.upperProtrusion);
            Internal::loadProtrusion(archive, b.lowerProtrusion);
            list.emplace_back(std::move(b));
            break;
        }
        case 3: {
            Pocket p;
            Internal::loadProtrusion(archive, p);
            vnstd::vector<std::uint32_t> rim;
            Internal::loadNumbers(archive, rim);
            p.rimLoopUses.assign(rim.begin(), rim.end());
            archive(p.depth);
            list.emplace_back(std::move(p));
            break;
        }
        case 5: {
            CircularTube tube;
            archive(tube.brep);
            Internal::loadNumbers(archive, tube.faceUses);
            Internal::loadNumbers(archive, tube.otherFaceUses);
            Internal::loadNumbers(archive, tube.remainingFaceUses);
            list.emplace_back(std::move(tube));
            break;
        }
        default:
            // Nothing in the archive tells how long an unknown feature is, so it cannot be skipped
            // and reading has to stop.
            throw VNCerealException("Part: unknown feature kind");
        }
    }
    bindSheetGraphsToBrep();
}

} // namespace vncad

// The sheet has one layout, written by saveSheet inside its part; an archive that stores a
// sheet on its own writes this number.
CEREAL_CLASS_VERSION(vncad::Sheet, 0);
CEREAL_CLASS_VERSION(vncad::SceneData, vncad::SceneData::classVersion);
// Cereal hands the stored number to load as its version. Raising classVersion to 2 would make load
// reject archives of version 1 unless it also gets a branch for them.
CEREAL_CLASS_VERSION(vncad::Part, vncad::Part::classVersion);
VNGEO_TRACKED_POINTEE(vncad::Part);

/*
 * Ties processing states to script hooks and turns the values those hooks return into typed
 * records for the handler tasks. Most readers pass a lambda to readLeniently, which opens an
 * archive over the value, lets the lambda fetch members in a fixed order and returns whatever was
 * filled before a failure. readSheetInput differs: it first takes out the parts named by vertex or
 * by position, lets the archive read the rest, then fills those parts in from the document graph,
 * and gives no result at all if a step fails. loadProcessingState and loadProcessType let their
 * exceptions reach the caller. The hook tables are indexed by enum value, so their order has to
 * follow the enums.
 */
#include "handlerhooks.hpp"

#include "sheetparts.hpp"

#include "zorvbase/graph/documentgraph.hpp"
#include "zorvbase/graph/nestorinputarchive.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "zorvbase/data/rowserialization.hpp"
#include "vnqtbase/fmtqt.hpp"
#include "vnqtbase/qvariantinputarchive.hpp"
#include "vnqtbase/qvariantoutputarchive.hpp"
#include "vnqtbase/sharedptrreferencer.hpp"
#include "vnstd/lentthreads.hpp"
#include "vnstd/vnexception.hpp"
#include "vnstd/vnrange.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/vector.hpp>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace zorv::backend {

namespace {

using InputArchive = vnqtbase::PlainQVariantInputArchive;

// Indexed by the numeric value of ScriptHook, so an entry can only be moved or inserted together
// with its enumerator. A function name alone does not identify a hook: createWorkStep and
// updateWorkStep occur in both the pre- and the post-processing module.
constexpr std::array<HookFunction, 15> hookTable{{
    {"lib/userdata_utils.js", "computeNodeProcessingState"},
    {"src/backend_find_sheet_cutting_source.js", "findSheetCuttingSource"},
    {"lib/process_utils.js", "lookUpProcessType"},
    {"lib/userdata_utils.js", "mergeUserData"},
    {"src/backend_hooks_node_post_processing.js", "createWorkStep"},
    {"src/backend_hooks_node_post_processing.js", "updateWorkStep"},
    {"src/backend_hooks_node_post_processing.js", "createSources"},
    {"src/backend_hooks_node_pre_processing.js", "afterFillFromSources"},
    {"src/backend_hooks_node_pre_processing.js", "createWorkStep"},
    {"src/backend_hooks_node_pre_processing.js", "fillFromSources"},
    {"src/backend_hooks_node_pre_processing.js", "updateWorkStep"},
    {"lib/graph_utils.js", "setProjectNameIfEmpty"},
    {"src/backend_hooks_import.js", "updateUserData"},
    {"src/backend_hooks_import.js", "migrateSheetFilterSheetIds"},
    {"src/backend_hooks_import.js", "updateDeducedData"},
}};

// Entry i belongs to the processing state with value i; none marks a state without a hook on this
// side.
constexpr std::array<ScriptHook, graphNodeProcessingStateCount> preHooks{
    ScriptHook::preCreateWorkStep, ScriptHook::preUpdateWorkStep,       ScriptHook::none,
    ScriptHook::preFillFromSources, ScriptHook::preAfterFillFromSources, ScriptHook::none};
// A state added to the enum needs an explicit entry here and in preHooks. An omitted initializer
// would silently become value 0, for which hookFunction returns computeNodeProcessingState.
constexpr std::array<ScriptHook, graphNodeProcessingStateCount> postHooks{
    ScriptHook::postCreateWorkStep, ScriptHook::postUpdateWorkStep, ScriptHook::postCreateSources,
    ScriptHook::none,               ScriptHook::none,               ScriptHook::none};

// Reads value into record with read(archive, record). A null or invalid value reads
// nothing; a failed read keeps what was read and is logged with the hook's name.
template <typename Record, typename Read>
Record readLeniently(const QVariant &value, ScriptHook hook, Read read)
{
    // Declared outside the try block so that members filled before an exception survive it.
    Record record{};
    if (!value.isValid() || value.isNull()) {
        return record;
    }
    try {
        // The archive gets a pointer to the referencer, so the referencer is declared first and
        // destroyed last.
        const vnqtbase::SharedPtrReferencer<> referencer;
        InputArchive archive(QVariant(value), &referencer);
        read(archive, record);
    } catch (...) {
        // The hook passed in needs an entry in hookTable: an exception from this lookup would
        // leave the catch block and reach the caller.
        const HookFunction f = hookFunction(hook);
        SPDLOG_ERROR("readHookValue(): Cannot read the value of hook {} of module {}: {}", f.function, f.module,
                     currentExceptionText());
    }
    return record;
}

// Holds a reference, so the numbers land directly in the caller's array, which has to outlive the
// reader. The other readers below work the same way.
struct PointReader
{
    std::array<double, 3> &entries;
    template <class Archive>
    void load(Archive &ar)
    {
        ar(cereal::make_nvp("entries", entries));
    }
};

struct BoxReader
{
    HandlerPackaging &target;
    template <class Archive>
    void load(Archive &ar)
    {
        PointReader lower{target.lower};
        PointReader upper{target.upper};
        ar(cereal::make_nvp("lower", lower));
        ar(cereal::make_nvp("upper", upper));
        // Set last, so a box whose lower or upper corner cannot be read leaves hasPackage unset,
        // and packageBox then ignores the corner that was read.
        target.hasPackage = true;
    }
};

struct DeductionReader
{
    BendDieChoice::BaseClass &target;
    template <class Archive>
    void load(Archive &ar, std::uint32_t version)
    {
        // Version 0 is the legacy form of two unnamed values in a list, which a script
        // object cannot hold.
        if (version == 0) {
            throw VNCerealException("Error loading fundamental type: wrong status.");
        }
        ar(cereal::make_nvp("roundDeduction", target.roundDeduction));
        ar(cereal::make_nvp("innerRadius", target.innerRadius));
    }
};

struct DieChoiceReader
{
    BendDieChoice &target;
    template <class Archive>
    void load(Archive &ar, std::uint32_t version)
    {
        // The base is wrapped in its own reader because it carries a version separate from that of
        // the die choice.
        DeductionReader base{target.baseClass};
        ar(cereal::make_nvp("baseClass", base));
        ar(cereal::make_nvp("upperDieGroupId", target.upperDieGroupId));
        ar(cereal::make_nvp("lowerDieGroupId", target.lowerDieGroupId));
        ar(cereal::make_nvp("thickness", target.thickness));
        // The type travels as text. An unknown word ends the read here: the ids and the thickness
        // are already stored, while type and sharpDeduction keep their defaults.
        std::string type;
        ar(cereal::make_nvp("type", type));
        if (type == "database") {
            target.type = BendDieChoiceType::database;
        } else if (type == "neutralAxis") {
            target.type = BendDieChoiceType::neutralAxis;
        } else {
            throw VNCerealException("Error loading VNenum: bad string");
        }
        // Version 1 and older carry no sharpDeduction, and the target then keeps its default. A
        // script object that names no version counts as version 2 and has to supply it.
        if (version > 1) {
            ar(cereal::make_nvp("sharpDeduction", target.sharpDeduction));
        }
    }
};

struct DieChoiceEntryReader
{
    DieChoiceMapEntry &target;
    template <class Archive>
    void load(Archive &ar)
    {
        std::uint32_t descriptor = 4294967295U;
        ar(cereal::make_nvp("bendDescriptor", descriptor));
        // The descriptor is read as unsigned and stored as signed, so 4294967295 becomes -1, the
        // same value a DieChoiceEntryHolder starts with. It is stored before the choice is read,
        // so an entry with a bad choice still tells its bend.
        target.bendDescriptor = static_cast<std::int32_t>(descriptor);
        DieChoiceReader choice{target.bendDieChoice};
        ar(cereal::make_nvp("bendDieChoice", choice));
    }
};

// An entry of the die choice map as the list reader creates it: no bend chosen yet.
struct DieChoiceEntryHolder
{
    // The list reader default-constructs its elements, so the -1 has to come from this
    // initializer; an entry that is never reached keeps it.
    DieChoiceMapEntry entry = [] {
        DieChoiceMapEntry e;
        e.bendDescriptor = -1;
        return e;
    }();
    template <class Archive>
    void load(Archive &ar)
    {
        // load is called directly rather than through ar(reader), so that both members are read at
        // the level of the list entry itself and not from a further nested object.
        DieChoiceEntryReader reader{entry};
        reader.load(ar);
    }
};

} // namespace

} // namespace zorv::backend

// The class versions of the die choice and its base; a script object without
// "serialization_version" reads as the newest form.
CEREAL_CLASS_VERSION(zorv::backend::DieChoiceReader, 2)
CEREAL_CLASS_VERSION(zorv::backend::DeductionReader, 1)

namespace zorv::backend {

// A value beyond the table throws std::out_of_range. preHook and postHook check their index in the
// same way.
HookFunction hookFunction(ScriptHook hook)
{
    return hookTable.at(static_cast<std::size_t>(hook));
}

ScriptHook preHook(GraphNodeProcessingState state)
{
    return preHooks.at(static_cast<std::size_t>(state));
}

ScriptHook postHook(GraphNodeProcessingState state)
{
    return postHooks.at(static_cast<std::size_t>(state));
}

// The vertex number goes out together with the key of its graph, because the same number can name
// another vertex in another graph.
QVariant vertexArgument(const std::shared_ptr<const DocumentGraph> &graph, std::uint64_t vertex)
{
    return toVertexObjectVariant(VertexObject{vertex, documentGraphKey(graph)});
}

QVariant toUserDataVariant(const UserData &data)
{
    return QVariant(data);
}

UserData toUserData(const QVariant &value)
{
    // Nothing is converted: a value of another type counts as empty user data.
    if (value.userType() != QMetaType::QVariantMap) {
        return {};
    }
    return value.toMap();
}

HandlerPreProcessCreateWorkStep readPreCreateWorkStep(const QVariant &value)
{
    return readLeniently<HandlerPreProcessCreateWorkStep>(
        value, ScriptHook::preCreateWorkStep, [](InputArchive &ar, HandlerPreProcessCreateWorkStep &r) {
            std::vector<rowapi::Row<rowapi::Type::process>> rows;
            try {
                ar(cereal::make_nvp("processTable", rows));
            } catch (...) {
                // Hands over the rows read so far before passing the error on, so that
                // readLeniently can log it and still return them.
                r.processTable = rows;
                throw;
            }
            r.processTable = rows;
        });
}

HandlerPostProcessCreateWorkStep readPostCreateWorkStep(const QVariant &value)
{
    return readLeniently<HandlerPostProcessCreateWorkStep>(
        value, ScriptHook::postCreateWorkStep, [](InputArchive &ar, HandlerPostProcessCreateWorkStep &r) {
            // The order decides what survives a failure: with an unreadable processId, processType
            // is kept and userData stays at its default.
            ar(cereal::make_nvp("processType", r.processType));
            ar(cereal::make_nvp("processId", r.processId));
            ar(cereal::make_nvp("userData", r.userData));
        });
}

std::vector<DieChoiceMapEntry> readDieChoiceMap(const QVariant &value)
{
    return readLeniently<std::vector<DieChoiceMapEntry>>(
        value, ScriptHook::preUpdateWorkStep, [](InputArchive &ar, std::vector<DieChoiceMapEntry> &r) {
            // The list is sized before its entries are read, so that an entry that fails
            // keeps its defaults from the failing member on and the later ones stay fresh.
            std::vector<DieChoiceEntryHolder> entries;
            try {
                ar(entries);
            } catch (...) {
                // Also copies entries that were never reached. If the second of three entries has
                // an unknown type word, the result still has three: the first complete, the second
                // with its descriptor and the members read up to the type, the third with
                // descriptor -1. updateSheetBendingWorkStep makes one bend deduction of each, so
                // the count matters.
                for (const auto &e : entries) {
                    r.push_back(e.entry);
                }
                throw;
            }
            for (const auto &e : entries) {
                r.push_back(e.entry);
            }
        });
}

// After a failed read the remaining members keep their defaults, and updateTubeWorkStep still
// hands the record to the CAM call.
cam::TubeUpdateInput readTubeInput(const QVariant &value)
{
    return readLeniently<cam::TubeUpdateInput>(value, ScriptHook::preUpdateWorkStep,
                                               [](InputArchive &ar, cam::TubeUpdateInput &r) {
                                                   ar(cereal::make_nvp("length", r.length));
                                                   ar(cereal::make_nvp("multiplicity", r.multiplicity));
                                                   ar(cereal::make_nvp("nestingDistance", r.nestingDistance));
                                               });
}

namespace {

// How the keys nest: parts and sheetParts lie inside nestorInput, vertex inside an entry of parts,
// sheet and order inside sheetParts.
const QString nestorInputKey = QStringLiteral("nestorInput");
const QString partsKey = QStringLiteral("parts");
const QString vertexKey = QStringLiteral("vertex");
const QString sheetPartsKey = QStringLiteral("sheetParts");
const QString sheetKey = QStringLiteral("sheet");
const QString orderKey = QStringLiteral("order");

// A part given by its vertex, at its place in the parts list.
struct PartOfVertex
{
    // Index in the list as the script gave it, counted before any part was taken out.
    std::size_t position = 0;
    // The whole entry is kept, since its counts and rotations are read from it later.
    QVariantMap entry;
};

// The vertex of `graph` that a vertex object names; throws `error` for none.
vngraph::Vertex namedVertex(const DocumentGraph *graph, const QVariant &vertex, const char *error)
{
    const std::optional<VertexObject> named = loadOptionalVertexObject(vertex);
    // The key comparison rejects a vertex object made for another graph, whose number might well
    // exist here too. The range is checked on the 64-bit number, before the cast below could
    // shorten it.
    if (!graph || !named || named->documentGraph != graphKey(*graph).toStdString()
        || named->vertex >= graph->vertexCount()) {
        throw VNexception(error);
    }
    return static_cast<vngraph::Vertex>(named->vertex);
}

// The contour of the flat part of a sheet-cutting vertex that its sheet nests, which the
// hook would have carried as the part's contour.
vngeo::d2::InnerOuterPolygon contourToNest(const GraphNode &part)
{
    const vngeo::d2::InnerOuterPolygon *contour = nestedContour(part);
    if (!contour) {
        throw VNexception("A part names a vertex without a flat part");
    }
    return *contour;
}

// The parts of a sheet that {"sheet", "order"} names by their positions among the sheet's
// sheet-cutting targets, in that order: each nests its contour (contourToNest) as often as
// its multiplicity, at the fixed rotations of its user data, as the script library would
// have named each by its vertex. The parts are read side by side on the threads lent to
// the task; a failure is that of the first part in order that fails.
void appendSheetParts(const DocumentGraph *graph, const QVariant &value, std::vector<cam::NestorInput::Part> &parts)
{
    const QVariantMap named = value.toMap();
    const vngraph::Vertex sheet = namedVertex(graph, named.value(sheetKey), "The sheet's parts name no vertex of the graph");
    // Dereferencing graph is allowed here because namedVertex has already thrown for a null one.
    const std::vector<vngraph::Vertex> targets = sheetCuttingTargets(*graph, sheet);
    const QVariant order = named.value(orderKey);
    if (order.userType() != QMetaType::QVariantList) {
        throw VNexception("The sheet's parts give no list of positions");
    }
    const QVariantList positions = order.toList();
    // The list may already hold parts, and the new ones go behind them. With 2 parts present and
    // the order [3, 0], the list grows to 4; target 3 fills slot 2 and target 0 fills slot 3.
    // Growing it before the threads start means that each task writes only its own slot and no
    // reference into the vector is invalidated.
    const std::size_t first = parts.size();
    parts.resize(first + static_cast<std::size_t>(positions.size()));
    // One slot per position, so that the tasks can record failures without a lock.
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(positions.size()));
    vnstd::LentThreads::forEach(failures.size(), [&](std::size_t i) {
        try {
            const QVariant &position = positions[static_cast<qsizetype>(i)];
            // An empty target list is refused first, since the upper bound below would otherwise
            // be -1. With 4 targets the allowed positions are 0 to 3.
            if (!isScriptNumber(position) || targets.empty()) {
                throw VNexception("A position names no part of the sheet");
            }
            const auto v = targets[static_cast<std::size_t>(vnrange::whole(
                position.toDouble(), "position of a sheet part", 0, static_cast<std::int64_t>(targets.size()) - 1))];
            const GraphNode &part = graph->node(v);
            cam::NestorInput::Part &read = parts[first + i];
            read.iop = contourToNest(part);
            read.fixedRotations = fixedRotationsOf(part.userData());
            const auto count = static_cast<double>(graph->multiplicity(v));
            cam::setCheckedCounts(read, count, count);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    // Searching in list order makes the reported error independent of thread timing: if positions
    // 1 and 3 both fail, the error of position 1 is thrown.
    for (const std::exception_ptr &failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace

// An empty result stands both for a hook that gave no value and for a value that could not be read
// completely. updateSheetWorkStep treats either as a sheet without nesting.
std::optional<cam::SheetNestingInput> readSheetInput(const QVariant &value, const DocumentGraph *graph)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    // The parts given by their vertex are taken out of the list and read on their own, and
    // so are the parts of a sheet named by their positions.
    QVariant prepared = value;
    std::vector<PartOfVertex> named;
    QVariant sheetParts;
    QVariantMap top = value.toMap();
    // top and nestor are copies, so changes to them reach the archive only through the write-back
    // into prepared below. A value that is no map leaves prepared untouched, and the archive deals
    // with it as it is.
    QVariantMap nestor = top.value(nestorInputKey).toMap();
    if (value.userType() == QMetaType::QVariantMap && nestor.value(partsKey).userType() == QMetaType::QVariantList) {
        QVariantList kept;
        const QVariantList parts = nestor.value(partsKey).toList();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (parts[i].userType() == QMetaType::QVariantMap && parts[i].toMap().contains(vertexKey)) {
                named.push_back({static_cast<std::size_t>(i), parts[i].toMap()});
            } else {
                kept.push_back(parts[i]);
            }
        }
        if (!named.empty()) {
            nestor.insert(partsKey, kept);
        }
    }
    if (value.userType() == QMetaType::QVariantMap && nestor.contains(sheetPartsKey)) {
        // Removes the key from what the archive will see; whether sheetParts is valid later tells
        // if there is anything to append.
        sheetParts = nestor.take(sheetPartsKey);
    }
    if (!named.empty() || sheetParts.isValid()) {
        top.insert(nestorInputKey, nestor);
        prepared = top;
    }
    return readLeniently<std::optional<cam::SheetNestingInput>>(
        prepared, ScriptHook::preUpdateWorkStep,
        [graph, &named, &sheetParts](InputArchive &ar, std::optional<cam::SheetNestingInput> &r) {
            cam::SheetNestingInput input;
            ar(cereal::make_nvp("nestorInput", input.nestorInput));
            ar(cereal::make_nvp("nestorConfig", input.nestorConfig));
            auto &parts = input.nestorInput.parts;
            // The positions ascend, so each insertion finds the list complete up to its place.
            // From [A, v5, B, v7] the archive reads [A, B]; inserting v5 at 1 gives [A, v5, B],
            // and v7 at 3 restores the original order. The std::min keeps the iterator within the
            // list should it be shorter than the position.
            for (const PartOfVertex &part : named) {
                const vnqtbase::SharedPtrReferencer<> referencer;
                InputArchive counts(QVariant(part.entry), &referencer);
                cam::NestorInput::Part read;
                cam::loadCountsAndRotations(counts, read);
                read.iop = contourToNest(graph->node(
                    namedVertex(graph, part.entry.value(vertexKey), "A part names no vertex of the graph")));
                parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(std::min(part.position, parts.size())),
                             std::move(read));
            }
            // Appended only after the insertions, because the stored positions count the entries
            // of the parts list alone.
            if (sheetParts.isValid()) {
                appendSheetParts(graph, sheetParts, parts);
            }
            // Assigned as the last step, so an exception anywhere above leaves the result empty
            // instead of nesting only some of the parts.
            r = std::move(input);
        });
}

HandlerPackaging readPackaging(const QVariant &value)
{
    return readLeniently<HandlerPackaging>(value, ScriptHook::preFillFromSources,
                                           [](InputArchive &ar, HandlerPackaging &r) {
                                               // The box comes first, so an unreadable maxWeight
                                               // keeps the box but leaves masses at its default.
                                               BoxReader box{r};
                                               ar(cereal::make_nvp("package", box));
                                               ar(cereal::make_nvp("maxWeight", r.maxWeight));
                                               ar(cereal::make_nvp("masses", r.masses));
                                           });
}

CreateSourcesHookValue readCreateSourcesValue(const QVariant &value)
{
    return readLeniently<CreateSourcesHookValue>(value, ScriptHook::postCreateSources,
                                                 [](InputArchive &ar, CreateSourcesHookValue &r) {
                                                     VertexObject source;
                                                     ar(cereal::make_nvp("source", source));
                                                     // Stored before the deduced data is read, so a
                                                     // failure there does not lose the source.
                                                     r.source = source;
                                                     ar(cereal::make_nvp("deducedDataOfSource",
                                                                         r.deducedDataOfSource));
                                                 });
}

std::optional<VertexObject> readOptionalVertex(const QVariant &value, ScriptHook hook)
{
    // The archive goes unused, as loadOptionalVertexObject reads the value itself; readLeniently
    // contributes the handling of null values and the logging of failures.
    return readLeniently<std::optional<VertexObject>>(
        value, hook, [&value](InputArchive &, std::optional<VertexObject> &r) { r = loadOptionalVertexObject(value); });
}

// Has no catch and no test for null, unlike the lenient readers: the caller has to handle the
// exception of a value that is no state. The same goes for loadProcessType.
GraphNodeProcessingState loadProcessingState(const QVariant &value)
{
    const vnqtbase::SharedPtrReferencer<> referencer;
    InputArchive archive(QVariant(value), &referencer);
    GraphNodeProcessingState state{};
    archive(state);
    return state;
}

ProcessType loadProcessType(const QVariant &value)
{
    const vnqtbase::SharedPtrReferencer<> referencer;
    InputArchive archive(QVariant(value), &referencer);
    ProcessType type{};
    archive(type);
    return type;
}

bool isScriptNumber(const QVariant &value)
{
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::string currentExceptionText()
{
    try {
        // Rethrows the exception being handled to find its type, so this may only be called from
        // within a catch block; with no active exception the statement ends the program.
        throw;
    } catch (const VNexception &error) {
        return error.what();
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

cam::IntegerBox3 packageBox(const HandlerPackaging &packaging)
{
    cam::IntegerBox3 box;
    if (!packaging.hasPackage) {
        return box;
    }
    // Converting a double outside the range of int32 is undefined behavior, hence the limits come
    // before the cast. NaN needs its own test: fmax ignores it and would yield the lowest integer,
    // whereas here it becomes 0.
    const auto clamp = [](double x) {
        constexpr double lo = std::numeric_limits<std::int32_t>::min();
        constexpr double hi = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(std::isnan(x) ? 0.0 : std::fmin(std::fmax(x, lo), hi));
    };
    for (std::size_t i = 0; i < 3; ++i) {
        // Rounds outwards so that the integer box encloses the package: 0.2 to 10.1 becomes 0 to
        // 11.
        const std::int32_t a = clamp(std::floor(packaging.lower[i]));
        const std::int32_t b = clamp(std::ceil(packaging.upper[i]));
        // Corners given in reverse are put in order per axis: a lower of 8 and an upper of 2 give
        // 2 to 8.
        box.lower[i] = std::min(a, b);
        box.upper[i] = std::max(a, b);
    }
    return box;
}

} // namespace zorv::backend

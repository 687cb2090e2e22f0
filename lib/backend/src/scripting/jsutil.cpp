/*
 * Gives scripts a set of helpers for translation, number formatting, conversion of bytes and text,
 * compression, keys for objects, logging, CSV and waiting for futures. Each script method runs a
 * lambda through scriptCall, converts its QVariant arguments inside it with the active referencer,
 * and returns a QVariant, where an empty one means undefined. The helpers before the methods do
 * the larger work: one unpacks compressed data, others build the translation table once and search
 * it for each lookup. The debug flag is the only member that the methods here change directly.
 */
#include "scripting/jsutil.hpp"

#include "scripting/apivalues.hpp"
#include "scripting/argumentranges.hpp"
#include "scripting/csvparser.hpp"
#include "scripting/filetype.hpp"
#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scripting/jsgraphnode.hpp"
#include "scripting/measurementscene.hpp"
#include "scripting/packingforms.hpp"
#include "scriptconversionimpl.hpp"
#include "scripting/vertexobject.hpp"

#include "zorvbackend/runwatch.hpp"

#include "zorvbase/cam/nest3.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/d2/scene.hpp"
#include "vngeo/d2/svgrenderer.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vnqtbase/future.hpp"
#include "vnstd/vnenum.hpp"
#include "zorvbase/cam/twodimrep.hpp"
#include "zorvbase/graph/processtype.hpp"
#include "zorvbase/graph/translater.hpp"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QLocale>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

// Verdigris needs this at global scope with the fully qualified class name; it generates the
// meta-object that moc would otherwise supply.
W_OBJECT_IMPL(zorv::backend::JsUtil)

namespace zorv::backend {

namespace {

// The context under which the catalogue stores the messages. It is matched as plain text, so it
// does not follow a rename of the class, and a mismatch would leave the keys untranslated.
constexpr const char *translationContext = "zorv::backend::JsUtil";

// The bytes of what compress made: four bytes of the uncompressed length (big-endian), then
// one whole zlib stream, or the four bytes alone for no bytes. Anything else, a stream cut
// short or followed by more bytes included, is no compressed data and throws, where Qt's
// reader gives no bytes for it as for an empty input.
QByteArray uncompressed(const QByteArray &data)
{
    // The length prefix is read below without further checks, so it must be there in full.
    if (data.size() < 4)
        throw VNexception("The data is too short for compressed data");
    // The step through unsigned char keeps bytes from 0x80 up positive. Where char is signed, 0xFF
    // would otherwise widen to 0xFFFFFFFF and spoil the other bytes when they are combined.
    const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])); };
    // For example, the bytes 00 00 01 02 give 256 + 2 = 258.
    const std::uint32_t expected = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    if (data.size() == 4) {
        // A prefix that promises bytes needs a stream behind it; only a length of zero may stand
        // alone.
        if (expected != 0)
            throw VNexception("The compressed stream is missing");
        return {};
    }
    // A byte array holds at most this much; a stream that would give more is refused.
    constexpr std::size_t largest = static_cast<std::size_t>(std::numeric_limits<int>::max()) - 64;
    // Zeroing the structure selects zlib's own allocator and gives inflateInit an empty input,
    // both of which it reads before the real input is set.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw VNexception("The decompressor cannot start");
    // Declared only after a successful start, this frees zlib's state on the normal return as well
    // as on each throw below.
    const auto ending = qScopeGuard([&] { inflateEnd(&stream); });
    // zlib declares its input pointer without const but only reads through it. The offset of 4
    // skips the length prefix, which is not part of the zlib stream.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + 4));
    stream.avail_in = static_cast<uInt>(data.size() - 4);
    // The length in the data is only a hint: no more is set aside at first than the stream
    // could give at a ratio of 1:8, so that damaged data asks for no gigabytes.
    const std::size_t hint = std::min<std::size_t>(expected, 8 * static_cast<std::size_t>(data.size()));
    // At least 64 bytes are set aside, so the doubling below never starts from zero. For example,
    // 1,000 bytes of input that claim 4,000,000,000 bytes of output start with a buffer of 8,000.
    std::string out(std::min(std::max<std::size_t>(hint, 64), largest), '\0');
    int status = Z_OK;
    // Each pass offers zlib the free rest of the buffer. The loop ends at the end of the stream or
    // at an error, because a pass that was only short of output is set back to Z_OK.
    while (status == Z_OK) {
        // Growing before the call means inflate always has room for at least one byte, so a lack
        // of progress with no input left can only mean a truncated stream.
        if (stream.total_out == out.size()) {
            if (out.size() >= largest)
                throw VNexception("The data uncompresses to more than a byte array can hold");
            // Doubling keeps the number of copies small, and the cap keeps the final size within
            // the range of int.
            out.resize(std::min(out.size() * 2, largest));
        }
        // Computed anew in each pass, since resize may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + stream.total_out);
        // zlib counts the free space in an unsigned int, so a pass gets at most 1 GiB; a larger
        // rest is filled by further passes without growing the buffer.
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - stream.total_out, 1u << 30));
        status = inflate(&stream, Z_NO_FLUSH);
        // A cut stream is noticed one pass late: the first call uses up the input and reports
        // Z_OK, and the next one can make no progress. This test must precede the one below, which
        // would otherwise reset the status and loop forever.
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            throw VNexception("The compressed stream is cut short");
        if (status == Z_BUF_ERROR)
            status = Z_OK; // only the output was full
    }
    // zlib does not set a message for every failure. A stream that asks for a preset dictionary,
    // for instance, has none and is reported as "zlib error 2".
    if (status != Z_STREAM_END)
        throw VNexception(std::string("The data is no compressed stream: ") + (stream.msg != nullptr ? stream.msg : "zlib error " + std::to_string(status)));
    // inflate stops right behind the checksum of the stream and leaves whatever follows uncounted
    // in avail_in.
    if (stream.avail_in != 0)
        throw VNexception("Bytes follow the compressed stream");
    // The size is what zlib really produced, not the length from the prefix. It fits an int
    // because the buffer never grows beyond largest.
    return QByteArray(out.data(), static_cast<int>(stream.total_out));
}

// The process types in the order of the translation keys: the user-defined machining
// types follow threading, the two kinds of mechanical deburring follow deburring.
std::vector<ProcessType> translatedProcessTypes()
{
    // The four groups hold 39, 6, 7 and 5 numbers and together name each value from 0 to 56 once.
    // The order decides the order of the translation map, so a new process type has to be placed
    // here by hand; it gets no translation otherwise.
    std::vector<int> values;
    for (int v = 0; v <= 38; ++v) {
        values.push_back(v);
    }
    // These values are out of numeric order on purpose: 49 to 51 come before 39, and 47 and 48
    // directly after it. The loops around this one leave them out, so that none appears twice.
    for (const int v : {49, 50, 51, 39, 47, 48}) {
        values.push_back(v);
    }
    for (int v = 40; v <= 46; ++v) {
        values.push_back(v);
    }
    for (int v = 52; v <= 56; ++v) {
        values.push_back(v);
    }
    std::vector<ProcessType> types;
    types.reserve(values.size());
    for (const int v : values) {
        // The cast checks nothing, so the numbers above must stay in step with the values of
        // ProcessType.
        types.push_back(static_cast<ProcessType>(v));
    }
    return types;
}

// The fixed keys after the process types, in table order.
constexpr std::array<std::string_view, 369> fixedKeys{
    "ManufacturingGraph", "SetupTime", "SetupTimeAbbr", "UnitTime", "UnitTimeAbbr", "MaterialCosts", "SetupCosts",
    "UnitCosts", "Material", "Multiplicity", "Dimensions", "Mass", "Length", "Width", "Height", "Calculation",
    "Overview", "Summary", "Details", "Article", "Articles", "SinglePrice", "OverallPrice", "BatchSize",
    "BatchPrices", "SingleManufacturingCosts", "OverallManufacturingCosts", "SingleSellingPrice",
    "OverallSellingPrice", "ContourLength", "NumPiercings", "CuttingGas", "NumBends", "PartData", "Quotation",
    "CustomerId", "QuotationId", "Date", "Name", "ImageSimilar", "QuotationItem", "QuotationItems",
    "QuotationWorkStep", "QuotationSinglePrice", "QuotationOverallPrice", "JobCard", "ManufacturingFiles",
    "ExportWorkSteps", "ExportImages", "GraphNodeConfigMaterial", "GraphNodeConfigComment",
    "GraphNodeConfigLaserCuttingGas", "GraphNodeConfigLaserCuttingTolerance", "GraphNodeConfigExternalPartPrice",
    "GraphNodeConfigUserDefinedMaterialCosts", "GraphNodeConfigUserDefinedSetupTime",
    "GraphNodeConfigUserDefinedUnitTime", "GraphNodeConfigPackaging", "GraphNodeConfigSheet",
    "GraphNodeConfigKilometer", "SheetBendingDieSelection", "InfoDone", "InfoExportingGraph",
    "InfoCreatingGraphJson", "InfoCreatingGraphXml", "InfoCreatingCalculation", "InfoCreatingQuotation",
    "InfoComputingNodeTimes", "InfoComputingNodeCosts", "InfoComputingCosts", "InfoExportFinished",
    "MwFsmFileOpenInvalidInput", "ErrorWritingFile", "ErrorCreatingPath", "ErrorCreatingLink",
    "ErrorOverwritingExportDir", "error_undefined_processtype", "abort_export", "FixExportDir", "Unknown",
    "ExportSettings", "ExportDirectory", "OverwriteDirectoryTitle", "OverwriteDirectoryQuestion", "TwoDimDxfCutting",
    "TwoDimDxfBending", "TwoDimSvg", "TwoDimGeoCutting", "TwoDimGeoBending", "ThreeDimStepGenerated",
    "ThreeDimStepInput", "ThreeDimPng", "JoiningInstructions", "JobCards", "SenderAddress", "DefaultSenderAddress",
    "ReceiverAddress", "DefaultReceiverAddress", "QuotationTextBegin", "DefaultQuotationTextBegin",
    "QuotationTextEnd", "DefaultQuotationTextEnd", "Comment", "SheetThickness", "FileOpenErrorTitle",
    "FileOpenErrorMessage", "ImportLayered", "Export", "Identifier", "DimXInMm", "DimYInMm", "Consumption",
    "ErpInputData", "QuotationErrorTitle", "QuotationErrorText", "New_Project", "upper_die_group", "lower_die_group",
    "radius_constructed", "radius_resulting", "tolerances_in_mm_for_nominal_size_range_in_mm", "tolerance_class",
    "fine", "medium", "rough", "very_rough", "sheet_blank", "bend_drawing", "material", "no_valid_node_found_title",
    "no_valid_node_found_text.", "PreviousStep", "NextStep", "EnterSubJoining", "LeaveSubJoining", "JumpToStart",
    "JumpToEnd", "ToggleStepList", "JoiningNaviHeader", "ModelMovementHeader", "SettingsHeader", "AboutHeader",
    "CreatedWithZorv", "AutoAdjustView", "AutoNavigation", "tables_save_to_file", "tables_load_from_file",
    "table_import_json_files", "table_import_csv_files", "table_import_from_server", "table_export_path",
    "table_import_path", "table_import_error_title", "table_import_error_message.", "import_tables",
    "import_following_tables?", "deserialization_error", "deserialization_error_message.",
    "set_as_external_table(s)?", "table_import_error", "no_valid_table_found", "table_type_of_file:",
    "table_import_file_selection", "edit_material", "edit_joining_sequence", "edit_sheet_filter",
    "edit_bending_tools", "edit_process", "edit_multiplicity", "edit_cutting_gas", "edit_calculation_parameters",
    "edit_comment", "prepend_node", "append_node", "delete_node", "set_default_values", "edit_export_settings",
    "edit_packaging", "enabled", "costs", "test_report", "edit_test_report", "edit_fixed_rotations", "rotation",
    "free", "fixed_to_0_180_deg", "fixed_to_90_270_deg", "net_length", "speed_in_m_per_min",
    "max_dimensions_constraint_violated", "sheet_availability_constraint_violated",
    "min_contour_size_constraint_violated", "data_consistent_constraint_violated",
    "data_completeness_constraint_violated", "benddie_constraint_violated", "bendthickness_constraint_violated",
    "transport_source_constraint_violated", "user_defined_process_id_constraint_violated",
    "max_bend_line_net_length_constraint_violated", "bend_area_not_overlapping_constraint_violated",
    "error_import_defective_part", "warning_innercontour_in_bend", "warning_multiple_outer_contours",
    "error_package_size_too_small", "error_part", "undetected_features", "error_assembly_too_heavy",
    "warning_manufacturing_complications", "error_sheet_too_small", "error_information_missing",
    "error_packaging_input_data_inconsistent", "tables_inconsistent_title", "tables_inconsistent_text.",
    "edit_deburring_parameters", "double_sided", "manufacturing_costs", "selling_price", "piece", "scale_prices",
    "value_invalid", "expecting_comma_separated_numbers", "base_scale_values",
    "max_sheet_thickness_constraint_violated", "edit_flip_side_usage", "flip_side", "edit_bend_correction",
    "bend_correction", "error_invalid_bends", "edit_face_color", "coating_drawing", "erp_export",
    "erp_export_settings", "erp_export_successful", "erp_export_failed", "edit_threads", "edit_countersinks",
    "num_threads", "num_countersinks", "manufacturing_costs_abbr", "manufacturing_costs_abbr_per_piece",
    "net_selling_price_abbr", "net_selling_price_abbr_per_piece", "scale_size", "component", "export_failed",
    "graph_not_export_ready", "data_validity_constraint_violated", "materials", "area", "create_article_directory",
    "name_elision_mode", "name_elision_threshold", "attachments", "edit_sheet_thickness",
    "edit_calculation_settings", "cost_analysis", "bill_of_materials_csv", "linked_articles",
    "merge_compatible_sheet_nodes", "show_unassigned_faces", "force_sheetmetal_part", "edit_screw_threads",
    "inner_radius", "flange_length_x", "flange_length_y", "extrusion_depth", "create_l_profile",
    "selected_nodes_incompatible", "no_common_material_gas_combination_found", "edit_material_and_cutting_gas",
    "max_speed_in_m_per_min", "max_acceleration_in_m_per_s_pow_2", "table_export", "tube_id", "create_tube",
    "length_inner_contours", "length_outer_contours", "erp_export_name_length_exceeded_title",
    "erp_export_name_length_exceeded_text", "max_length", "shorten_article_names", "loaded", "generated",
    "compressed", "nesting_failed", "table", "export_table", "export_all_tables", "edit_automatic_processes",
    "version", "latest_version", "price", "currency", "excl_surcharges", "incl_surcharges", "type", "value",
    "description", "nesting_distance", "manufacturing_time", "part_number", "drawing_number", "revision_number",
    "sheet_material_not_available", "charge_weight_in_kg", "scrap_in_kg", "excl_scrap_credit",
    "min_contour_area_in_mm_pow_2", "surcharges", "process", "distance", "lttIdentifier", "measureSheet",
    "loadingSystem", "manual", "paletteChange", "paletteChangeLiftMaster", "paletteChangeLiftMasterSort",
    "paletteChangeLiftMasterSortPullingDevice", "onePalette", "lst_generation_error_description",
    "lst_export_error_description", "export_lst", "sheet_price_in_currency_per_kg", "profile_not_supported",
    "tube_not_available", "no_ltt_for_configuration", "not_for_all_laserpowers", "process_not_applicable",
    "alias_name", "profile", "approx_tube_consumption_per_piece", "specification", "charge_weight_in_kg_per_piece",
    "scrap_in_kg_per_piece", "count", "no_common_parameter_combination_available", "sub_graphs", "bend_deduction",
    "file_adding_error_description_unsupported_version", "file_adding_error_description_version_mismatch",
    "file_adding_error_description_unsupported_format", "file_adding_error_description_inconsistent_documentgraph",
    "csv_locale", "bend_line_engraving", "edit_bend_line_engraving_settings", "upward_bends", "downward_bends",
    "all_bends", "distribute_die_bending_setup_time", "bend_flange_too_short", "scale_value_mode", "absolute",
    "relative", "evaporate", "evaporate_none", "evaporate_early", "evaporate_beforeEachPart", "measuringCorner",
    "lowerLeft", "lowerRight", "upperLeft", "upperRight", "sheetMetalStop", "engraving_length", "mode",
    "maximal_path", "maximal_node_incl_manufacturing_time", "maximal_node_excl_manufacturing_time"};

// Pairs a fixed key with the catalogue message to use in place of the derived one. Both views
// point at string literals and therefore stay valid for the whole run.
struct SourceException
{
    std::string_view key;
    std::string_view source;
};

// Keys whose catalogue message is not the key in snake case.
constexpr std::array<SourceException, 23> sourceExceptions{{
    {"ManufacturingGraph", "graph"},
    {"OverwriteDirectoryTitle", "overwrite_directory_title?"},
    {"OverwriteDirectoryQuestion", "overwrite_directory_question?"},
    {"ThreeDimPng", "three_dim_png_rendering"},
    {"DefaultQuotationTextBegin", "default_quotation_text_begin:"},
    {"FileOpenErrorMessage", "file_open_error_message:"},
    {"DimXInMm", "dim_x_in_mm"},
    {"DimYInMm", "dim_y_in_mm"},
    {"QuotationErrorText", "quotation_error_text."},
    {"SettingsHeader", "settingsHeader"},
    {"edit_flip_side_usage", "edit_bottom_usage"},
    {"flip_side", "bottom_usage"},
    {"lttIdentifier", "ltt_identifer"},
    {"measureSheet", "lst_measure_sheet"},
    {"loadingSystem", "lst_loading_system"},
    {"manual", "loading_system_manual"},
    {"paletteChange", "loading_system_palette_change"},
    {"paletteChangeLiftMaster", "loading_system_palette_change_lift_master"},
    {"paletteChangeLiftMasterSort", "loading_system_palette_change_lift_master_sort"},
    {"paletteChangeLiftMasterSortPullingDevice", "loading_system_palette_change_lift_master_sort_pulling_device"},
    {"onePalette", "loading_system_one_palette"},
    {"measuringCorner", "lst_measuring_corner"},
    {"sheetMetalStop", "lst_sheet_metal_stop"},
}};

// The catalogue message of a fixed key: the key in lower case, with "_" before every
// upper-case letter that follows a lower-case letter or a digit.
std::string sourceText(std::string_view key)
{
    for (const SourceException &exception : sourceExceptions) {
        if (exception.key == key) {
            return std::string(exception.source);
        }
    }
    // Plain ASCII comparisons keep the result independent of the C locale, so a key gives the same
    // message on every system.
    const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto isLowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    std::string source;
    // The extra 8 bytes leave room for inserted underscores; a key that needs more only costs a
    // reallocation.
    source.reserve(key.size() + 8);
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (isUpper(c)) {
            // SetupTimeAbbr thus becomes "setup_time_abbr". The test of i keeps the first letter
            // from getting an underscore and from reading before the key.
            if (i > 0 && isLowerOrDigit(key[i - 1])) {
                source += '_';
            }
            source += static_cast<char>(c - 'A' + 'a');
        } else {
            // Keys already in snake case pass through unchanged, together with punctuation such as
            // the question mark in "import_following_tables?".
            source += c;
        }
    }
    return source;
}

// Keeps the translation table for the whole run. The texts are those of the language in effect at
// the first call, so a translator installed later does not change them. If building the table
// throws, nothing is kept and the next call tries again.
const std::vector<std::pair<QString, QString>> &translationMap()
{
    // Built once, by the first caller; the others wait for it.
    static const std::vector<std::pair<QString, QString>> map = createTranslationMap();
    return map;
}

// The value of a future as the script sees it: the class version on the first record of
// each versioned type.
template <typename T>
QVariant futureResult(ScriptReferencer &handles, const T &value)
{
    // The end point of all overloads: the two below only unwrap their value and come back here.
    // Byte arrays, booleans and polygons arrive directly.
    return writtenQVariant<VersionedScriptOutputArchive>(handles, value);
}

// Chosen over the general template because it is more specialised. The cast presents the value as
// a std::vector, which no longer matches this overload, so the inner call reaches the general one
// instead of calling itself.
template <typename T>
QVariant futureResult(ScriptReferencer &handles, const vnstd::vector<T> &value)
{
    return futureResult(handles, static_cast<const std::vector<T> &>(value));
}

// An empty optional is undefined for the script.
template <typename T>
QVariant futureResult(ScriptReferencer &handles, const std::optional<T> &value)
{
    // The contained value goes through overload resolution again, so its own type decides how it
    // is written.
    return value ? futureResult(handles, *value) : QVariant();
}

// Shared objects are named by their address, as a stream writes a pointer.
std::string addressText(const void *address)
{
    // Two handles to the same object give the same text. It identifies the object only while that
    // lives, since a later object may get the same address.
    return fmt::format("{}", address);
}

} // namespace

using NumberArgument = ApiVariant<VertexObject, api::GraphNodeIdObject, api::GraphNodeRootIdObject>;
using KeyArgument = ApiVariant<VertexObject, api::GraphNodeIdObject, api::GraphNodeRootIdObject,
                               std::shared_ptr<const vngeo::d3::Assembly>, std::shared_ptr<const vngeo::d3::Brep>,
                               std::shared_ptr<const cam::TwoDimRepresentation>>;
using FutureArgument =
    ApiVariant<std::shared_ptr<const vnqtbase::Future<QByteArray>>,
               std::shared_ptr<const vnqtbase::Future<vnstd::vector<MeasurementScene>>>,
               std::shared_ptr<const vnqtbase::Future<bool>>, std::shared_ptr<const vnqtbase::Future<vngeo::d2::Polygon>>,
               std::shared_ptr<const vnqtbase::Future<vnstd::vector<cam::nest3::ResultBox>>>,
               std::shared_ptr<const vnqtbase::Future<std::optional<std::shared_ptr<const cam::TwoDimRepresentation>>>>>;

// Builds the table as pairs of key and translated text, process types first and fixed keys after
// them. It is a vector, so this order is kept, and duplicate keys would not be merged.
std::vector<std::pair<QString, QString>> createTranslationMap()
{
    std::vector<std::pair<QString, QString>> map;
    map.reserve(processTypeCount + fixedKeys.size());
    // Fetched once and passed to each lookup of a display name, instead of being requested anew
    // for every type.
    const auto names = Translater::processTypeNames();
    for (const ProcessType type : translatedProcessTypes()) {
        // The view need not end in a zero byte, so its length is passed on explicitly.
        const std::string_view name = vnenum::toString(type);
        map.emplace_back(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                         Translater::processTypeDisplayName(names, type));
    }
    // The size of the key array is written out and must grow with each added key: one initializer
    // too many does not compile, while one too few leaves an empty key at the end.
    for (const std::string_view key : fixedKeys) {
        // Kept in a std::string because translate expects text that ends in a zero byte.
        const std::string source = sourceText(key);
        // Without a catalogue entry Qt returns the source text itself, so SetupTime would then
        // show as "setup_time". The null pointer means no disambiguation, and -1 means the message
        // has no plural form.
        map.emplace_back(QString::fromUtf8(key.data(), static_cast<int>(key.size())),
                         QCoreApplication::translate(translationContext, source.c_str(), nullptr, -1));
    }
    return map;
}

// Searches the table from the front, so the first entry wins if a key occurs twice. The comparison
// is case-sensitive: "Material" and "material" are separate entries, though both lead to the
// message "material".
QString lookupTranslation(const QString &key)
{
    for (const auto &[entryKey, text] : translationMap()) {
        if (entryKey == key) {
            return text;
        }
    }
    // An unknown key is no script error. It is logged, and the key itself comes back, so the
    // caller still has a text to show.
    SPDLOG_ERROR("util.translate(): Missing key in translation map: \"{}\"", key.toStdString());
    return key;
}

// Takes the text through a Boost property tree, which keeps each value as text and forgets whether
// it was a number, a boolean or a string. The XML therefore carries no type information.
QString toXmlImpl(const QString &json)
{
    boost::property_tree::ptree tree;
    std::stringstream input(json.toStdString());
    // The reader fills the tree only from a text it read whole: after a failure the tree
    // is still empty, and its XML is the declaration alone.
    const auto read = [&] {
        // A parse error stops here and is only logged; the script gets XML without content rather
        // than an exception.
        try {
            boost::property_tree::read_json(input, tree);
        } catch (...) {
            SPDLOG_ERROR("util.toXml(): Error parsing json.  Abort.");
        }
    };
    read();
    std::ostringstream output;
    boost::property_tree::write_xml(output, tree);
    const std::string text = output.str();
    // The tree held UTF-8 from toStdString, so the text has to be read back as UTF-8 too.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QVariant JsUtil::translate(QVariant key)
{
    return scriptCall(*this, "translate",
                      [&] { return QVariant(lookupTranslation(fromQVariant<QString>(**activeReferencer, key))); });
}

QVariant JsUtil::toNumberString(QVariant value, QVariant digits)
{
    return scriptCall(*this, "toNumberString", [&] {
        // Both arguments are converted before the range check, so a value of the wrong type fails
        // here first.
        const auto [v, precision] = fromQVariants<double, int>(**activeReferencer, {value, digits});
        checkDecimals(**activeReferencer, digits, "digits");
        // A default QLocale decides the separators: 1234.5 with two digits is "1,234.50" in US
        // English and "1.234,50" in German. The result is meant for display, not for parsing back
        // as a number.
        return QVariant(QLocale().toString(v, 'f', precision));
    });
}

QVariant JsUtil::toCurrencyString(QVariant value, QVariant digits)
{
    return scriptCall(*this, "toCurrencyString", [&] {
        const auto [v, precision] = fromQVariants<double, int>(**activeReferencer, {value, digits});
        checkDecimals(**activeReferencer, digits, "digits");
        // One locale object serves both the symbol and the number format, so the two cannot come
        // from different settings.
        const QLocale locale;
        return QVariant(locale.toCurrencyString(v, locale.currencySymbol(QLocale::CurrencySymbol), precision));
    });
}

QVariant JsUtil::toXml(QVariant json)
{
    return scriptCall(*this, "toXml",
                      [&] { return QVariant(toXmlImpl(fromQVariant<QString>(**activeReferencer, json))); });
}

QVariant JsUtil::toBase64(QVariant data)
{
    return scriptCall(*this, "toBase64", [&] { return QVariant(bytesArgument(data).toBase64()); });
}

QVariant JsUtil::fromBase64(QVariant data)
{
    // Qt's default decoding skips characters outside the Base64 alphabet, so malformed input gives
    // other or fewer bytes instead of an error.
    return scriptCall(*this, "fromBase64", [&] { return QVariant(QByteArray::fromBase64(bytesArgument(data))); });
}

QVariant JsUtil::arrayBufferToString(QVariant data)
{
    return scriptCall(*this, "arrayBufferToString", [&] {
        const QByteArray bytes = bytesArgument(data);
        // The text ends at the first zero byte, as for a C string: the bytes 41 42 00 43 give
        // "AB". Without a zero byte indexOf returns -1 and the whole array is used.
        const int end = bytes.indexOf('\0');
        return QVariant(QString::fromUtf8(bytes.constData(), end < 0 ? bytes.size() : end));
    });
}

QVariant JsUtil::stringToArrayBuffer(QVariant data)
{
    // The full text is encoded, embedded null characters included, and no terminator is added.
    // arrayBufferToString would stop at such a character, so the two are inverse only for texts
    // without one.
    return scriptCall(*this, "stringToArrayBuffer",
                      [&] { return QVariant(fromQVariant<QString>(**activeReferencer, data).toUtf8()); });
}

QVariant JsUtil::stringToLatin1(QVariant data)
{
    // Writes one byte per character, so characters beyond U+00FF cannot be kept;
    // stringToArrayBuffer is the lossless choice.
    return scriptCall(*this, "stringToLatin1",
                      [&] { return QVariant(fromQVariant<QString>(**activeReferencer, data).toLatin1()); });
}

QVariant JsUtil::compress(QVariant data)
{
    // qCompress puts the four-byte length in front of the zlib stream, the layout that
    // uncompressed() reads. The level -1 selects zlib's default.
    return scriptCall(*this, "compress", [&] { return QVariant(qCompress(bytesArgument(data), -1)); });
}

QVariant JsUtil::uncompress(QVariant data)
{
    // Goes through the local reader instead of qUncompress, so damaged data throws and cannot be
    // mistaken for an empty result.
    return scriptCall(*this, "uncompress", [&] { return QVariant(uncompressed(bytesArgument(data))); });
}

QVariant JsUtil::createFileContentFromScene(QVariant scene, QVariant fileType)
{
    return scriptCall(*this, "createFileContentFromScene", [&] {
        ScriptReferencer &handles = **activeReferencer;
        const auto [content, type] =
            fromQVariants<std::shared_ptr<const vngeo::d2::Scene>, FileType>(handles, {scene, fileType});
        SPDLOG_WARN("{}.createfileContentFromScene(): This function is deprecated. Consider using "
                    "zorv.geo.util.renderScene() instead.",
                    scriptName);
        // Only SVG is produced here; any other file type gives undefined without an error.
        if (type != FileType::svg) {
            return QVariant();
        }
        // The scene at its own coordinates: its box is the canvas, nothing moved or scaled.
        vngeo::d2::SvgRenderer renderer;
        renderer.scene = *content;
        // renderSvg works on the scene set just before and leaves its text in renderer.svg, so
        // these steps must keep their order.
        renderer.renderSvg();
        return QVariant(QString::fromStdString(renderer.svg));
    });
}

QVariant JsUtil::toKey(QVariant object)
{
    return scriptCall(*this, "toKey", [&] {
        const auto argument = fromQVariant<KeyArgument>(**activeReferencer, object);
        // The branches use if constexpr because each one touches members that only its own type
        // has; a plain if would not compile.
        const std::string key = argument.visit([](const auto &value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, VertexObject>) {
                // The graph is part of the key because a vertex number alone does not tell which
                // graph it belongs to. Vertex 7 of graph "g" gives "g_7".
                return value.documentGraph + '_' + std::to_string(value.vertex);
            } else if constexpr (std::is_same_v<T, api::GraphNodeIdObject>) {
                // The kind of id is not part of the key: a node id of 5 and a root id of 5 both
                // give "5". A script that mixes the two in one map has to tell them apart itself.
                return std::to_string(value.graphNodeId.value());
            } else if constexpr (std::is_same_v<T, api::GraphNodeRootIdObject>) {
                return std::to_string(value.graphNodeRootId.value());
            } else {
                // Assemblies, breps and two-dimensional representations have no id here, so equal
                // content in two separate objects gives two different keys.
                return addressText(value.get());
            }
        });
        return QVariant(QString::fromStdString(key));
    });
}

QVariant JsUtil::toNumber(QVariant object)
{
    return scriptCall(*this, "toNumber", [&] {
        const auto argument = fromQVariant<NumberArgument>(**activeReferencer, object);
        // All branches return the same 32-bit type, as visit needs one result type. Unlike toKey,
        // this drops the graph of a vertex, so the number is only distinct within one graph.
        const std::int32_t number = argument.visit([](const auto &value) -> std::int32_t {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, VertexObject>) {
                return static_cast<std::int32_t>(value.vertex);
            } else if constexpr (std::is_same_v<T, api::GraphNodeIdObject>) {
                return static_cast<std::int32_t>(value.graphNodeId.value());
            } else {
                return static_cast<std::int32_t>(value.graphNodeRootId.value());
            }
        });
        return QVariant(number);
    });
}

void JsUtil::warnImpl(const QString &message)
{
    // Counted before the test for repeats, so the count covers every warning, also those that are
    // not written to the log.
    countScriptWarning();
    std::string line = message.toStdString();
    // A text already seen in this run is not logged again, which keeps a warning inside a script's
    // loop from flooding the log.
    if (isNewInRun(line)) {
        SPDLOG_WARN("{}", line);
    }
}

void JsUtil::infoImpl(const QString &message)
{
    // The message is passed as an argument and not as the format string, so braces in a script's
    // text are printed as they are.
    SPDLOG_INFO("{}", message.toStdString());
}

void JsUtil::errorImpl(const QString &message)
{
    SPDLOG_ERROR("{}", message.toStdString());
}

QVariant JsUtil::warn(QVariant message)
{
    return scriptCall(*this, "warn", [&] {
        warnImpl(fromQVariant<QString>(**activeReferencer, message));
        return QVariant();
    });
}

QVariant JsUtil::error(QVariant message)
{
    return scriptCall(*this, "error", [&] {
        errorImpl(fromQVariant<QString>(**activeReferencer, message));
        return QVariant();
    });
}

QVariant JsUtil::info(QVariant message)
{
    return scriptCall(*this, "info", [&] {
        infoImpl(fromQVariant<QString>(**activeReferencer, message));
        return QVariant();
    });
}

QVariant JsUtil::programInfo()
{
    return scriptCall(*this, "programInfo", [] {
        // Gives the form "name (version)", with both parts taken from the running Qt application.
        return QVariant(QCoreApplication::applicationName() + QStringLiteral(" (") +
                        QCoreApplication::applicationVersion() + QLatin1Char(')'));
    });
}

QVariant JsUtil::isDebug()
{
    return scriptCall(*this, "isDebug", [this] { return QVariant(debug); });
}

QVariant JsUtil::setDebug(QVariant debugOn)
{
    return scriptCall(*this, "setDebug", [&] {
        // The flag belongs to this object. Within these methods only isDebug reads it, so setting
        // it does not change the logging here.
        debug = fromQVariant<bool>(**activeReferencer, debugOn);
        return QVariant();
    });
}

QVariant JsUtil::parseCsv(QVariant input, QVariant delimiter)
{
    return scriptCall(*this, "parseCsv", [&] {
        const auto [text, separator] = fromQVariants<QString, QString>(**activeReferencer, {input, delimiter});
        // One byte of the text's UTF-8 form: a character outside ASCII would cut others apart.
        if (separator.size() != 1 || separator.at(0).unicode() >= 0x80) {
            raiseScriptError(
                QStringLiteral("CSV separator invalid.  Expecting single character.  Got '%1'").arg(separator));
            // The error has been raised already; returning here keeps the parser from running with
            // an unusable separator.
            return QVariant();
        }
        auto rows = parseCsvRows(text, static_cast<char>(separator.at(0).unicode()));
        // Without rows the script gets undefined. The rows are moved because they are not needed
        // here afterwards.
        return rows ? QVariant(std::move(*rows)) : QVariant();
    });
}

QVariant JsUtil::getFutureResult(QVariant future)
{
    return scriptCall(*this, "getFutureResult", [&] {
        ScriptReferencer &handles = **activeReferencer;
        // Only the six future types listed in FutureArgument are accepted. A further type needs an
        // entry there and, if it is a wrapper like a vector or an optional, a matching
        // futureResult overload.
        const auto argument = fromQVariant<FutureArgument>(handles, future);
        // Waits for the task; its failure leaves here and becomes the script's error.
        return argument.visit([&](const auto &handle) { return futureResult(handles, handle->result()); });
    });
}

} // namespace zorv::backend

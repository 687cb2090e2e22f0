#!/usr/bin/env python3
"""zorv.util through the program: number and currency texts in the program's locale,
bytes checked with Python's base64 and zlib, translated texts against the English
catalogue, XML read back by xmllint, CSV against Python's csv module, keys and numbers of
vertices and handles, and the values of the futures of an imported STEP part, with and
without --sync.

Usage: utilscript.py ZORVCLI SOURCE_DIR
"""

import base64
import csv
import io
import json
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

from fsscript import ATTEMPT, Checks, conversion, run_module, run_module_on_file

HELPERS = ATTEMPT + r"""
function bytes(buffer) {
    return buffer === undefined ? "undefined" : Array.from(new Uint8Array(buffer));
}
function buffer(values) {
    return new Uint8Array(values).buffer;
}
function line(p, q) {
    return {type: "line", content: {from: {entries: p}, to: {entries: q}}};
}
"""

PLAIN = HELPERS + r"""
export function run() {
    const u = zorv.util;
    const out = {};
    out.numbers = [u.toNumberString(1234.5, 2), u.toCurrencyString(1234.5, 2), u.toNumberString(2, 0),
                   u.toNumberString("2.5", 1)];
    out.numberErrors = [attempt(() => u.toNumberString([1], 2)), attempt(() => u.toNumberString({}, {})),
                        attempt(() => u.toNumberString("abc", 2))];
    const data = buffer(@DATA@);
    out.base64 = bytes(u.toBase64(data));
    out.base64Back = bytes(u.fromBase64(u.toBase64(data)));
    out.base64Empty = bytes(u.fromBase64(u.toBase64(new ArrayBuffer(0))));
    out.base64Skips = bytes(u.fromBase64("YW*Jj"));
    out.compressed = bytes(u.compress(data));
    out.uncompressed = bytes(u.uncompress(u.compress(data)));
    out.compressEmpty = bytes(u.uncompress(u.compress(new ArrayBuffer(0))));
    // Streams that Python's zlib made, whole and damaged: each damaged one is refused.
    out.pythonStream = bytes(u.uncompress(buffer(@PY_STREAM@)));
    out.damagedStreams = @DAMAGED_STREAMS@.map(b => attempt(() => bytes(u.uncompress(buffer(b)))));
    out.latin1 = [bytes(u.stringToLatin1("é")), bytes(u.stringToLatin1("€"))];
    out.utf8 = bytes(u.stringToArrayBuffer("é"));
    out.texts = [u.arrayBufferToString(buffer([0x61, 0x00, 0x62])), u.arrayBufferToString("grüß"),
                 u.arrayBufferToString(u.stringToArrayBuffer("a€b")), u.arrayBufferToString(new ArrayBuffer(0))];
    out.byteErrors = [attempt(() => u.toBase64([1])), attempt(() => u.compress({}))];
    out.programInfo = u.programInfo();
    out.debug = [u.isDebug(), u.setDebug(true), u.isDebug(), attempt(() => u.setDebug([1])), u.isDebug()];
    out.logs = [u.warn(42), u.info("an info line"), u.error("an error line"), attempt(() => u.warn({}))];

    out.translated = @KEYS@.map(key => u.translate(key));
    out.misses = ["setup_time", "MATERIAL", "", "settingsHeader"].map(key => u.translate(key));
    out.translateError = attempt(() => u.translate([]));

    out.xml = @XML@.map(text => u.toXml(text));
    out.xmlNumber = u.toXml(42);
    out.xmlError = attempt(() => u.toXml({}));

    out.csv = @CSV@.map(c => attempt(() => u.parseCsv(c[0], c[1])));
    out.randomCsv = @RANDOM_CSV@.map(c => u.parseCsv(c[0], c[1]));

    const g = zorv.geo.util;
    const empty = g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""});
    const square = g.addSegmentsToScene(empty, [line([5, 5], [15, 5]), line([15, 5], [15, 15]), line([15, 15], [5, 15]),
                                                line([5, 15], [5, 5])], {});
    out.sceneFiles = [u.createFileContentFromScene(square, "svg"), u.createFileContentFromScene(empty, "svg"),
                      ...["png", "dxf", "step", "geo"].map(t => attempt(() => u.createFileContentFromScene(square, t)))];
    out.sceneErrors = [attempt(() => u.createFileContentFromScene(square, "pdf")),
                       attempt(() => u.createFileContentFromScene(square, "")),
                       attempt(() => u.createFileContentFromScene({_type: square._type, _referenceId: -1}, "svg"))];

    const vertex = {vertex: 3, documentGraph: "0x1"};
    out.keys = [u.toKey(vertex), u.toKey({graphNodeId: 17}), u.toKey({graphNodeRootId: 17}),
                u.toKey({vertex: 4, graphNodeId: 18}), u.toKey({graphNodeId: 2147483648})];
    out.numbersOf = [u.toNumber(vertex), u.toNumber({graphNodeId: 17}), u.toNumber({graphNodeRootId: 17}),
                     u.toNumber({graphNodeId: 2147483648})];
    out.keyErrors = [attempt(() => u.toKey({vertex: 4})), attempt(() => u.toKey(5)), attempt(() => u.toNumber("x"))];
    return out;
}
"""

LOCALE = r"""
export function run() {
    return [zorv.util.toNumberString(1234.5, 2), zorv.util.translate("SetupTime")];
}
"""

PROFILED = HELPERS + r"""
export function run() {
    return [attempt(() => zorv.util.toBase64({})), bytes(zorv.util.toBase64("a"))];
}
"""

FUTURES = HELPERS + r"""
function importPart(id) {
    const added = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("part.step"), id: id}}]);
    return added[0].vertices[0];
}
export function run() {
    const u = zorv.util;
    const first = importPart("first");
    const a = zorv.node.inputAssembly(first);
    const again = zorv.node.inputAssembly(first);
    const camera = {eye: {entries: [500, 0, 0]}, center: {entries: [0, 0, 0]}, up: {entries: [0, 1, 0]}};
    const shadow = zorv.geo.util.asyncShadow(a, camera);
    const force = zorv.node.asyncCanForceSheetMetalPart(first);
    const scenes = zorv.node.asyncBendMeasurementScenes(first, 30);
    // A second import makes a new graph value: the first vertex is read before it.
    const second = importPart("second");
    const other = zorv.node.inputAssembly(second);
    return {
        vertexKey: u.toKey(first) === first.documentGraph + "_" + first.vertex,
        vertexNumber: u.toNumber(first) === first.vertex,
        sameObject: u.toKey(a) === u.toKey(again),
        otherObject: u.toKey(a) !== u.toKey(other),
        handleKey: u.toKey(a),
        numberOfHandle: attempt(() => u.toNumber(a)),
        nullHandle: attempt(() => u.toKey({_type: a._type, _referenceId: -1})),
        polygon: u.getFutureResult(shadow),
        polygonAgain: u.getFutureResult(shadow),
        force: typeof u.getFutureResult(force),
        scenes: u.getFutureResult(scenes),
        futureErrors: [attempt(() => u.getFutureResult({_type: shadow._type, _referenceId: -1})),
                       attempt(() => u.getFutureResult(a)), attempt(() => u.getFutureResult(5))],
    };
}
"""

# Entries 1 to 57 are the process types, the rest fixed keys.
PROCESS_KEYS = [
    "undefined", "manufacturing", "semiManufactured", "sheetCutting", "laserSheetCutting", "joining", "externalPart",
    "sheet", "userDefinedBaseType", "assembling", "forceFitting", "joiningByWelding", "joiningByBrazing", "bonding",
    "autogenousWelding", "arcWelding", "gasShieldedWelding", "migWelding", "magWelding", "tigWelding",
    "plasmaWelding", "laserWelding", "weldingWithPressure", "resistanceWelding", "studWelding", "forming",
    "bendForming", "bendingWithoutTool", "dieBending", "sheetMetalFolding", "cutting", "removalOperation",
    "plasmaSheetCutting", "waterJetSheetCutting", "machining", "milling", "turning", "drilling", "threading",
    "userDefinedMachining", "userDefinedThreading", "userDefinedCountersinking", "mechanicalDeburring",
    "automaticMechanicalDeburring", "manualMechanicalDeburring", "cleaning", "coating", "sprayPainting",
    "powderCoating", "sheetBending", "transport", "packaging", "slideGrinding", "sheetTapping", "userDefinedTube",
    "tube", "tubeCutting"]

FIXED_KEYS = """
ManufacturingGraph SetupTime SetupTimeAbbr UnitTime UnitTimeAbbr MaterialCosts SetupCosts UnitCosts Material
Multiplicity Dimensions Mass Length Width Height Calculation Overview Summary Details Article Articles SinglePrice
OverallPrice BatchSize BatchPrices SingleManufacturingCosts OverallManufacturingCosts SingleSellingPrice
OverallSellingPrice ContourLength NumPiercings CuttingGas NumBends PartData Quotation CustomerId QuotationId Date
Name ImageSimilar QuotationItem QuotationItems QuotationWorkStep QuotationSinglePrice QuotationOverallPrice JobCard
ManufacturingFiles ExportWorkSteps ExportImages GraphNodeConfigMaterial GraphNodeConfigComment
GraphNodeConfigLaserCuttingGas GraphNodeConfigLaserCuttingTolerance GraphNodeConfigExternalPartPrice
GraphNodeConfigUserDefinedMaterialCosts GraphNodeConfigUserDefinedSetupTime GraphNodeConfigUserDefinedUnitTime
GraphNodeConfigPackaging GraphNodeConfigSheet GraphNodeConfigKilometer SheetBendingDieSelection InfoDone
InfoExportingGraph InfoCreatingGraphJson InfoCreatingGraphXml InfoCreatingCalculation InfoCreatingQuotation
InfoComputingNodeTimes InfoComputingNodeCosts InfoComputingCosts InfoExportFinished MwFsmFileOpenInvalidInput
ErrorWritingFile ErrorCreatingPath ErrorCreatingLink ErrorOverwritingExportDir error_undefined_processtype
abort_export FixExportDir Unknown ExportSettings ExportDirectory OverwriteDirectoryTitle OverwriteDirectoryQuestion
TwoDimDxfCutting TwoDimDxfBending TwoDimSvg TwoDimGeoCutting TwoDimGeoBending ThreeDimStepGenerated
ThreeDimStepInput ThreeDimPng JoiningInstructions JobCards SenderAddress DefaultSenderAddress ReceiverAddress
DefaultReceiverAddress QuotationTextBegin DefaultQuotationTextBegin QuotationTextEnd DefaultQuotationTextEnd Comment
SheetThickness FileOpenErrorTitle FileOpenErrorMessage ImportLayered Export Identifier DimXInMm DimYInMm Consumption
ErpInputData QuotationErrorTitle QuotationErrorText New_Project upper_die_group lower_die_group radius_constructed
radius_resulting tolerances_in_mm_for_nominal_size_range_in_mm tolerance_class fine medium rough very_rough
sheet_blank bend_drawing material no_valid_node_found_title no_valid_node_found_text. PreviousStep NextStep
EnterSubJoining LeaveSubJoining JumpToStart JumpToEnd ToggleStepList JoiningNaviHeader ModelMovementHeader
SettingsHeader AboutHeader CreatedWithZorv AutoAdjustView AutoNavigation tables_save_to_file tables_load_from_file
table_import_json_files table_import_csv_files table_import_from_server table_export_path table_import_path
table_import_error_title table_import_error_message. import_tables import_following_tables? deserialization_error
deserialization_error_message. set_as_external_table(s)? table_import_error no_valid_table_found table_type_of_file:
table_import_file_selection edit_material edit_joining_sequence edit_sheet_filter edit_bending_tools edit_process
edit_multiplicity edit_cutting_gas edit_calculation_parameters edit_comment prepend_node append_node delete_node
set_default_values edit_export_settings edit_packaging enabled costs test_report edit_test_report
edit_fixed_rotations rotation free fixed_to_0_180_deg fixed_to_90_270_deg net_length speed_in_m_per_min
max_dimensions_constraint_violated sheet_availability_constraint_violated min_contour_size_constraint_violated
data_consistent_constraint_violated data_completeness_constraint_violated benddie_constraint_violated
bendthickness_constraint_violated transport_source_constraint_violated user_defined_process_id_constraint_violated
max_bend_line_net_length_constraint_violated bend_area_not_overlapping_constraint_violated
error_import_defective_part warning_innercontour_in_bend warning_multiple_outer_contours
error_package_size_too_small error_part undetected_features error_assembly_too_heavy
warning_manufacturing_complications error_sheet_too_small error_information_missing
error_packaging_input_data_inconsistent tables_inconsistent_title tables_inconsistent_text.
edit_deburring_parameters double_sided manufacturing_costs selling_price piece scale_prices value_invalid
expecting_comma_separated_numbers base_scale_values max_sheet_thickness_constraint_violated edit_flip_side_usage
flip_side edit_bend_correction bend_correction error_invalid_bends edit_face_color coating_drawing erp_export
erp_export_settings erp_export_successful erp_export_failed edit_threads edit_countersinks num_threads
num_countersinks manufacturing_costs_abbr manufacturing_costs_abbr_per_piece net_selling_price_abbr
net_selling_price_abbr_per_piece scale_size component export_failed graph_not_export_ready
data_validity_constraint_violated materials area create_article_directory name_elision_mode
name_elision_threshold attachments edit_sheet_thickness edit_calculation_settings cost_analysis
bill_of_materials_csv linked_articles merge_compatible_sheet_nodes show_unassigned_faces force_sheetmetal_part
edit_screw_threads inner_radius flange_length_x flange_length_y extrusion_depth create_l_profile
selected_nodes_incompatible no_common_material_gas_combination_found edit_material_and_cutting_gas
max_speed_in_m_per_min max_acceleration_in_m_per_s_pow_2 table_export tube_id create_tube length_inner_contours
length_outer_contours erp_export_name_length_exceeded_title erp_export_name_length_exceeded_text max_length
shorten_article_names loaded generated compressed nesting_failed table export_table export_all_tables
edit_automatic_processes version latest_version price currency excl_surcharges incl_surcharges type value
description nesting_distance manufacturing_time part_number drawing_number revision_number
sheet_material_not_available charge_weight_in_kg scrap_in_kg excl_scrap_credit min_contour_area_in_mm_pow_2
surcharges process distance lttIdentifier measureSheet loadingSystem manual paletteChange paletteChangeLiftMaster
paletteChangeLiftMasterSort paletteChangeLiftMasterSortPullingDevice onePalette lst_generation_error_description
lst_export_error_description export_lst sheet_price_in_currency_per_kg profile_not_supported tube_not_available
no_ltt_for_configuration not_for_all_laserpowers process_not_applicable alias_name profile
approx_tube_consumption_per_piece specification charge_weight_in_kg_per_piece scrap_in_kg_per_piece count
no_common_parameter_combination_available sub_graphs bend_deduction
file_adding_error_description_unsupported_version file_adding_error_description_version_mismatch
file_adding_error_description_unsupported_format file_adding_error_description_inconsistent_documentgraph
csv_locale bend_line_engraving edit_bend_line_engraving_settings upward_bends downward_bends all_bends
distribute_die_bending_setup_time bend_flange_too_short scale_value_mode absolute relative evaporate evaporate_none
evaporate_early evaporate_beforeEachPart measuringCorner lowerLeft lowerRight upperLeft upperRight sheetMetalStop
engraving_length mode maximal_path maximal_node_incl_manufacturing_time maximal_node_excl_manufacturing_time
""".split()

# Fixed keys whose catalogue message does not follow the rule.
SOURCE_EXCEPTIONS = {
    "ManufacturingGraph": "graph", "OverwriteDirectoryTitle": "overwrite_directory_title?",
    "OverwriteDirectoryQuestion": "overwrite_directory_question?", "ThreeDimPng": "three_dim_png_rendering",
    "DefaultQuotationTextBegin": "default_quotation_text_begin:", "FileOpenErrorMessage": "file_open_error_message:",
    "DimXInMm": "dim_x_in_mm", "DimYInMm": "dim_y_in_mm", "QuotationErrorText": "quotation_error_text.",
    "SettingsHeader": "settingsHeader", "edit_flip_side_usage": "edit_bottom_usage", "flip_side": "bottom_usage",
    "lttIdentifier": "ltt_identifer", "measureSheet": "lst_measure_sheet", "loadingSystem": "lst_loading_system",
    "manual": "loading_system_manual", "paletteChange": "loading_system_palette_change",
    "paletteChangeLiftMaster": "loading_system_palette_change_lift_master",
    "paletteChangeLiftMasterSort": "loading_system_palette_change_lift_master_sort",
    "paletteChangeLiftMasterSortPullingDevice": "loading_system_palette_change_lift_master_sort_pulling_device",
    "onePalette": "loading_system_one_palette", "measuringCorner": "lst_measuring_corner",
    "sheetMetalStop": "lst_sheet_metal_stop"}

# The argument types of toKey and toNumber as their conversion errors name them.
KEY_TYPE = ("zorv::backend::ApiVariant<zorv::backend::VertexObject, zorv::api::GraphNodeIdObject, "
            "zorv::api::GraphNodeRootIdObject, std::shared_ptr<vngeo::d3::Assembly const>, "
            "std::shared_ptr<vngeo::d3::Brep const>, std::shared_ptr<zorv::cam::TwoDimRepresentation const> >")
NUMBER_TYPE = ("zorv::backend::ApiVariant<zorv::backend::VertexObject, zorv::api::GraphNodeIdObject, "
               "zorv::api::GraphNodeRootIdObject>")

DECLARATION = '<?xml version="1.0" encoding="utf-8"?>\n'

# (JSON text, XML after the declaration, a well-formed document for xmllint)
XML_CASES = [
    ('{"a":{"b":"1","c":"2"}}', "<a><b>1</b><c>2</c></a>", True),
    ('{"a":[1,2]}', "<a><>1</><>2</></a>", False),
    ('{"x":1,"y":true,"z":null}', "<x>1</x><y>true</y><z>null</z>", False),
    ('{"a":"x<y"}', "<a>x&lt;y</a>", True),
    ('{"a":""}', "<a/>", True),
    ('{"a":{}}', "<a/>", True),
    ('{"a":{"<xmlattr>":{"id":"7"},"b":"1"}}', '<a id="7"><b>1</b></a>', True),
    ('{"a":"\\u00e4"}', "<a>ä</a>", True),
    ('{"a":"ä"}', "<a>ä</a>", True),
    ('{"a": ', "", False),
    ("", "", False),
    ("no json at all", "", False),
]

SEPARATOR_ERROR = "CSV separator invalid.  Expecting single character.  Got '{}'"

# (text, separator, rows or None for undefined, or an error text)
CSV_CASES = [
    ("a,b\nc,d", ",", [["a", "b"], ["c", "d"]]),
    ("a,b\r\nc,d", ",", [["a", "b"], ["c", "d"]]),
    ("a,b\rc,d", ",", [["a", "b"], ["c", "d"]]),
    ("a;b", ",", [["a;b"]]),
    ("a,b\n", ",", [["a", "b"], [""]]),
    ("", ",", [[""]]),
    ("a\n\nb", ",", [["a"], [""], ["b"]]),
    ("a,", ",", [["a", ""]]),
    (" a b , c ", ",", [["a b", "c"]]),
    ('" a b ",c', ",", [[" a b ", "c"]]),
    (' "q" ,x', ",", [["q", "x"]]),
    ('"x""y",z', ",", [['x"y', "z"]]),
    ('"",z', ",", [["", "z"]]),
    ('"a,b\nc",d', ",", [["a,b\nc", "d"]]),
    ('a"b,c', ",", [['a"b', "c"]]),
    ('a,"b"c', ",", None),
    ("a\tb", "\t", [["a", "b"]]),
    (" a\t b ", "\t", [["a", "b"]]),
    ("a  b", " ", [["a", "", "b"]]),
    ("\ta\t b", " ", [["a", "b"]]),
    ('"ab,c', ",", [['"ab', "c"]]),
    ('x,"y\nz', ",", [["x", '"y'], ["z"]]),
    ("grüß;€", ";", [["grüß", "€"]]),
    ("a,b", "", {"error": SEPARATOR_ERROR.format("")}),
    ("a,b", ";;", {"error": SEPARATOR_ERROR.format(";;")}),
    ("a€b", "€", {"error": SEPARATOR_ERROR.format("€")}),
]


def source_text(key):
    """The catalogue message of a fixed key, derived here on its own."""
    if key in SOURCE_EXCEPTIONS:
        return SOURCE_EXCEPTIONS[key]
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", key).lower()


def english_catalogue(source_dir):
    root = ElementTree.parse(os.path.join(source_dir, "resources", "translations", "zorv_en.ts")).getroot()
    contexts = {}
    for context in root.iter("context"):
        messages = contexts.setdefault(context.findtext("name"), {})
        for message in context.iter("message"):
            messages[message.findtext("source")] = message.findtext("translation")
    return contexts


def random_tables(seed, count):
    """CSV texts written by Python's csv module: separators, quotes, line ends inside quotes,
    no blanks around fields."""
    rng = random.Random(seed)
    alphabet = "abxyz09 ,;|\t\"\r\näß€"
    tables = []
    for _ in range(count):
        separator = rng.choice([",", ";", "\t", "|", " "])
        rows = []
        for _ in range(rng.randint(1, 6)):
            width = rng.randint(1, 5)
            row = ["".join(rng.choice(alphabet) for _ in range(rng.randint(0, 6))).strip(" \t")
                   for _ in range(width)]
            if row == [""] and rng.random() < 0.5:
                row = ["", ""]
            rows.append(row)
        out = io.StringIO()
        terminator = rng.choice(["\r\n", "\n", "\r"])
        # The writer quotes only the line-end characters of its own terminator.
        bare_line_end = any(c in field and c not in terminator for row in rows for field in row for c in "\r\n")
        quoting = csv.QUOTE_ALL if bare_line_end else rng.choice([csv.QUOTE_MINIMAL, csv.QUOTE_ALL])
        csv.writer(out, delimiter=separator, lineterminator=terminator, quoting=quoting).writerows(rows)
        text = out.getvalue()[:-len(terminator)]
        tables.append((text, separator, list(csv.reader(io.StringIO(text, newline=""), delimiter=separator))))
    return tables


def xmllint_accepts(document):
    run = subprocess.run(["xmllint", "--noout", "-"], input=document.encode("utf-8"), capture_output=True)
    return run.returncode == 0


# compress's form: the length (big-endian, four bytes), then one zlib stream; and damaged
# forms of it with the text each gives.
PY_PAYLOAD = b"laser cut " * 40
PY_STREAM = struct.pack(">I", len(PY_PAYLOAD)) + zlib.compress(PY_PAYLOAD)
DAMAGED_STREAMS = [
    ("plain text", b"plain text"),
    ("last 3 bytes cut", PY_STREAM[:-3]),
    ("a byte after the stream", PY_STREAM + b"\x00"),
    ("a byte of the stream changed", PY_STREAM[:12] + bytes([PY_STREAM[12] ^ 0xFF]) + PY_STREAM[13:]),
    ("length alone", struct.pack(">I", 5)),
    ("no bytes", b""),
]


def plain_module(tables):
    data = list(range(256)) * 3
    text = (PLAIN.replace("@DATA@", json.dumps(data))
            .replace("@KEYS@", json.dumps(PROCESS_KEYS + FIXED_KEYS))
            .replace("@XML@", json.dumps([c[0] for c in XML_CASES]))
            .replace("@RANDOM_CSV@", json.dumps([[t[0], t[1]] for t in tables]))
            .replace("@CSV@", json.dumps([[c[0], c[1]] for c in CSV_CASES]))
            .replace("@PY_STREAM@", json.dumps(list(PY_STREAM)))
            .replace("@DAMAGED_STREAMS@", json.dumps([list(b) for _, b in DAMAGED_STREAMS])))
    return text, bytes(data)


def check_plain(check, zorvcli, source_dir, home, work):
    tables = random_tables(59, 300)
    module, data = plain_module(tables)
    out, log = run_module(zorvcli, home, work, module)

    check("numbers", out["numbers"], ["1,234.50", "$1,234.50", "2", "2.5"])
    check("number errors", out["numberErrors"],
          [{"error": conversion("double", "toNumberString")}, {"error": conversion("int", "toNumberString")},
           {"error": conversion("double", "toNumberString")}])
    check("base64", bytes(out["base64"]), base64.b64encode(data))
    check("base64 back", bytes(out["base64Back"]), data)
    check("base64 of nothing", out["base64Empty"], [])
    check("base64 skips what is not in the alphabet", bytes(out["base64Skips"]), b"abc")
    compressed = bytes(out["compressed"])
    check("compressed length", struct.unpack(">I", compressed[:4])[0], len(data))
    check("compressed stream", zlib.decompress(compressed[4:]), data)
    check("uncompressed", bytes(out["uncompressed"]), data)
    check("compressed nothing", out["compressEmpty"], [])
    check("uncompress of Python's stream", bytes(out["pythonStream"]), PY_PAYLOAD)
    for (name, _), got in zip(DAMAGED_STREAMS, out["damagedStreams"]):
        check(f"uncompress refuses {name}", isinstance(got, dict) and got.get("error", "").startswith("util.uncompress(): "),
              True)
    check("latin-1", out["latin1"], [[0xE9], [0x3F]])
    check("utf-8", out["utf8"], [0xC3, 0xA9])
    check("texts", out["texts"], ["a", "grüß", "a€b", ""])
    check("byte errors", out["byteErrors"],
          [{"error": conversion("QByteArray", "toBase64")}, {"error": conversion("QByteArray", "compress")}])
    check("program info", out["programInfo"], "Zorvcli (1.16.3)")
    check("debug flag", out["debug"],
          [False, None, True, {"error": conversion("bool", "setDebug")}, True])
    check("log functions", out["logs"], [None, None, None, {"error": conversion("QString", "warn")}])
    for level, text in (("warning", "42"), ("info", "an info line"), ("error", "an error line")):
        check(f"{level} line", re.search(rf"\[{level}\] \[jsutil\.cpp:\d+\] {text}$", log, re.M) is not None, True)

    keys = PROCESS_KEYS + FIXED_KEYS
    check("426 distinct keys", (len(keys), len(set(keys))), (426, 426))
    english = english_catalogue(source_dir)
    util = english.get("zorv::backend::JsUtil", {})
    sources = [source_text(k) for k in FIXED_KEYS]
    check("every source text is translated", [s for s in sources if not util.get(s)], [])
    check("the catalogue holds no other message", sorted(set(util) - set(sources)), [])
    translated = dict(zip(keys, out["translated"]))
    check("fixed keys give the catalogue's texts", [k for k in FIXED_KEYS if translated[k] != util.get(source_text(k))],
          [])
    check("process types get their display names",
          [translated[k] for k in ("laserSheetCutting", "externalPart", "userDefinedBaseType")],
          ["Laser Cutting", "Purchased Part", "User defined Process"])
    check("process types are not their keys", [k for k in PROCESS_KEYS if translated[k] == k], [])
    check("telling texts", [translated[k] for k in ("SetupTime", "Material", "material", "SettingsHeader",
                                                   "evaporate_beforeEachPart", "max_acceleration_in_m_per_s_pow_2")],
          ["Setup Time", "Material", "Material", "Settings", "Normal", "Max. acceleration [m/s²]"])
    check("misses come back", out["misses"], ["setup_time", "MATERIAL", "", "settingsHeader"])
    for key in ("setup_time", "MATERIAL", "", "settingsHeader"):
        check(f"miss of {key!r} logged", f'util.translate(): Missing key in translation map: "{key}"' in log, True)
    check("only the misses are logged", log.count("Missing key in translation map"), 4)
    check("translate error", out["translateError"], {"error": conversion("QString", "translate")})

    check("xml", out["xml"], [DECLARATION + c[1] for c in XML_CASES])
    check("xml of a number", out["xmlNumber"], DECLARATION + "42")
    check("xml error", out["xmlError"], {"error": conversion("QString", "toXml")})
    check("bad json logged once each", log.count("util.toXml(): Error parsing json.  Abort."), 3)
    check("xmllint reads the one-element documents",
          [c[0] for c, document in zip(XML_CASES, out["xml"]) if c[2] and not xmllint_accepts(document)], [])

    def expected_csv(rows):
        return "undefined" if rows is None else rows
    check("csv", [(c[0], c[1], got) for c, got in zip(CSV_CASES, out["csv"]) if got != expected_csv(c[2])], [])
    check("csv separator errors logged", log.count("[js]: CSV separator invalid."), 3)
    check("random tables as python's csv reads them",
          [(t[0], t[1], got, t[2]) for t, got in zip(tables, out["randomCsv"]) if got != t[2]][:3], [])

    svg = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="{}" '
           'height="{}" viewBox="{}">\n{}</svg>\n')
    segment = '<path d="M {} L {} " stroke="black" stroke-width="1.00" fill="none" />\n'
    # The scene at its own coordinates (y turned downwards), its box the view box, at scale 1.
    square = svg.format("10.00", "10.00", "5.00 5.00 10.00 10.00", "".join(
        segment.format(a, b) for a, b in (("5.00,15.00", "15.00,15.00"), ("15.00,15.00", "15.00,5.00"),
                                          ("15.00,5.00", "5.00,5.00"), ("5.00,5.00", "5.00,15.00"))))
    check("scene files", out["sceneFiles"],
          [square, svg.format("1.00", "1.00", "0.00 0.00 1.00 1.00", ""), "undefined", "undefined", "undefined",
           "undefined"])
    check("xmllint reads the square", xmllint_accepts(out["sceneFiles"][0]), True)
    check("scene errors", out["sceneErrors"],
          [{"error": conversion("zorv::FileType", "createFileContentFromScene")}] * 2 +
          [{"error": conversion("std::shared_ptr<vngeo::d2::Scene const>", "createFileContentFromScene")}])
    deprecated = ("] util.createfileContentFromScene(): This function is deprecated. Consider using "
                  "zorv.geo.util.renderScene() instead.")
    check("a deprecation warning for every call that converted", log.count("[warning] [jsutil.cpp:"), 7)
    check("the warning", log.count(deprecated), 6)

    check("keys", out["keys"], ["0x1_3", "17", "17", "18", "2147483648"])
    check("numbers of ids", out["numbersOf"], [3, 17, 17, -2147483648])
    check("key errors", out["keyErrors"],
          [{"error": conversion(KEY_TYPE, "toKey")}, {"error": conversion(KEY_TYPE, "toKey")},
           {"error": conversion(NUMBER_TYPE, "toNumber")}])


def check_locale_and_profile(check, zorvcli, home, work):
    out, _ = run_module(zorvcli, home, work, LOCALE, options=["--locale", "de_DE"])
    # No German catalogue holds these texts: the source text stands in.
    check("german numbers", out, ["1.234,50", "setup_time"])
    out, log = run_module(zorvcli, home, work, PROFILED, options=["--profile"])
    check("profiled calls", out, [{"error": conversion("QByteArray", "toBase64")}, list(b"YQ==")])
    check("both calls counted", re.search(r"^\s*util\.toBase64\s+2\s", log, re.M) is not None, True)


def check_polygon(check, label, polygon):
    """A polygon with its class versions only on its first record of each type."""
    if not isinstance(polygon, dict) or not polygon.get("path"):
        check(f"{label}: a polygon", polygon, "a polygon with a path")
        return
    path = polygon["path"]
    check(f"{label}: polygon version", polygon.get("serialization_version"), 0)
    check(f"{label}: segment version", path[0].get("serialization_version"), 1)
    check(f"{label}: point version", path[0]["from"].get("serialization_version"), 0)
    versions = json.dumps(polygon).count("serialization_version")
    check(f"{label}: no other versions", versions, 3)
    check(f"{label}: segment members", sorted(path[1].keys()), ["center", "from", "length", "radius", "to", "type"])
    check(f"{label}: closed", path[-1]["to"]["entries"], path[0]["from"]["entries"])


def check_futures(check, zorvcli, part):
    future_type = ("zorv::backend::ApiVariant<std::shared_ptr<vnqtbase::Future<QByteArray> const>, "
                   "std::shared_ptr<vnqtbase::Future<vnstd::vector<zorv::backend::MeasurementScene, "
                   "std::allocator<zorv::backend::MeasurementScene> > > const>, "
                   "std::shared_ptr<vnqtbase::Future<bool> const>, "
                   "std::shared_ptr<vnqtbase::Future<vngeo::d2::Polygon> const>, "
                   "std::shared_ptr<vnqtbase::Future<vnstd::vector<zorv::cam::nest3::ResultBox, "
                   "std::allocator<zorv::cam::nest3::ResultBox> > > const>, "
                   "std::shared_ptr<vnqtbase::Future<std::optional<std::shared_ptr<zorv::cam::TwoDimRepresentation "
                   "const> > > const> >")
    for options in ([], ["--sync"]):
        out, log = run_module_on_file(zorvcli, part, "part.step", FUTURES, options=options)
        label = " ".join(options) or "threads"
        check(f"{label}: vertex key and number", (out["vertexKey"], out["vertexNumber"]), (True, True))
        check(f"{label}: one object one key, two objects two", (out["sameObject"], out["otherObject"]), (True, True))
        check(f"{label}: handle key is an address", re.fullmatch(r"0x[0-9a-f]+", out["handleKey"]) is not None, True)
        check(f"{label}: handle errors", (out["numberOfHandle"], out["nullHandle"]),
              ({"error": conversion(NUMBER_TYPE, "toNumber")}, {"error": conversion(KEY_TYPE, "toKey")}))
        check_polygon(check, label, out["polygon"])
        check(f"{label}: read twice", out["polygonAgain"], out["polygon"])
        check(f"{label}: force check", out["force"], "boolean")
        check(f"{label}: bend scenes", out["scenes"], [])
        check(f"{label}: future errors", out["futureErrors"],
              [{"error": conversion(future_type, "getFutureResult")}] * 3)


def main():
    zorvcli, source_dir = sys.argv[1], sys.argv[2]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        check_plain(check, zorvcli, source_dir, home, work)
        check_locale_and_profile(check, zorvcli, home, work)
    check_futures(check, zorvcli, os.path.join(source_dir, "tests", "data", "step", "ender3_Support_tube.step"))
    check.finish("zorv.util through the program: ok")


if __name__ == "__main__":
    main()

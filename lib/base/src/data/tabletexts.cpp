/*
 * Keeps the source texts of table names, column headers and table error names in compile-time
 * arrays, and hands them out either raw or translated through Qt. The numeric value of a table
 * type is the index into both the name array and the header array, so their entries must stay in
 * enum order. The public functions check the type before they index, and give an empty result for
 * an invalid one. A compile-time check ties the number of headers to the number of fields in each
 * row type. Translation happens on every call, so the results follow the translators installed at
 * that moment.
 */
#include "zorvbase/data/tabletexts.hpp"

#include "zorvbase/data/tubeprofilegeometry.hpp"

#include <QCoreApplication>

#include <span>

namespace zorv::rowapi {

namespace {

// The macros in the arrays below mark literals for Qt's extraction tool, which reads the source,
// so they must spell the context out and cannot use this constant. The two spellings have to stay
// equal: with a different context the lookup finds nothing and Qt returns the source text.
constexpr const char tableNamesContext[] = "zorv::TableNames";
// Shared by the column headers and the table error names, so both live in one translation context.
// An equal source text in this context has one translation, whichever table it is used for.
constexpr const char tablesContext[] = "zorv::Tables";

// Table identifiers by type value: the source texts of the display names (setting has none).
constexpr std::array<const char *, typeCount> tableIdentifiers = {
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheets_material"), // 0 sheetMaterial
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheets_material_density"), // 1 sheetMaterialDensity
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_cutting_material_mapping"), // 2 sheetCuttingMaterialMapping
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_material_mapping"), // 3 sheetBendingMaterialMapping
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_base_times"), // 4 bendTime
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_time_parameters"), // 5 bendTimeParameters
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_rate_parameters"), // 6 bendRateParameters
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_bend_line_constraint"), // 7 bendLineConstraint
    QT_TRANSLATE_NOOP("zorv::TableNames", "laser_sheet_cutting_cutting_gas"), // 8 laserSheetCuttingGas
    QT_TRANSLATE_NOOP("zorv::TableNames", "laser_sheet_cutting_speed"), // 9 laserSheetCuttingSpeed
    QT_TRANSLATE_NOOP("zorv::TableNames", "laser_sheet_cutting_pierce_time"), // 10 laserSheetCuttingPierceTime
    QT_TRANSLATE_NOOP("zorv::TableNames", "laser_sheet_cutting_rates"), // 11 laserSheetCuttingRate
    QT_TRANSLATE_NOOP("zorv::TableNames", "laser_sheet_cutting_min_contour_area"), // 12 laserSheetCuttingMinArea
    // 13 laserSheetCuttingMaxThickness
    QT_TRANSLATE_NOOP("zorv::TableNames", "laser_sheet_cutting_thickness_constraints"),
    QT_TRANSLATE_NOOP("zorv::TableNames", "packagings"), // 14 packaging
    QT_TRANSLATE_NOOP("zorv::TableNames", "transportation_costs"), // 15 transportationCosts
    QT_TRANSLATE_NOOP("zorv::TableNames", "surcharges"), // 16 surcharge
    QT_TRANSLATE_NOOP("zorv::TableNames", "processes"), // 17 process
    QT_TRANSLATE_NOOP("zorv::TableNames", "processes_hourly_rate"), // 18 processRate
    QT_TRANSLATE_NOOP("zorv::TableNames", "processes_setup_time_fallback"), // 19 processSetupTimeFallback
    QT_TRANSLATE_NOOP("zorv::TableNames", "processes_unit_time_fallback"), // 20 processUnitTimeFallback
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheets"), // 21 sheet
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheets_moduli"), // 22 sheetModulus
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheets_price"), // 23 sheetPrice
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_upper_die_group"), // 24 upperDieGroup
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_lower_die_group"), // 25 lowerDieGroup
    QT_TRANSLATE_NOOP("zorv::TableNames", "bend_deduction"), // 26 bendDeduction
    "", // 27 setting
    // 28 automaticMechanicalDeburringMaterial
    QT_TRANSLATE_NOOP("zorv::TableNames", "automatic_mechanical_deburring_material"),
    // 29 automaticMechanicalDeburringParameters
    QT_TRANSLATE_NOOP("zorv::TableNames", "automatic_mechanical_deburring_parameters"),
    QT_TRANSLATE_NOOP("zorv::TableNames", "processes_dimension_constraints"), // 30 dimensionConstraints
    QT_TRANSLATE_NOOP("zorv::TableNames", "screw_threads"), // 31 screwThread
    QT_TRANSLATE_NOOP("zorv::TableNames", "tapping_time_parameters"), // 32 tappingTimeParameters
    QT_TRANSLATE_NOOP("zorv::TableNames", "tubes_material"), // 33 tubeMaterial
    QT_TRANSLATE_NOOP("zorv::TableNames", "tubes_material_density"), // 34 tubeMaterialDensity
    QT_TRANSLATE_NOOP("zorv::TableNames", "tubes_profile"), // 35 tubeProfile
    QT_TRANSLATE_NOOP("zorv::TableNames", "tubes_specification"), // 36 tubeSpecification
    QT_TRANSLATE_NOOP("zorv::TableNames", "tubes"), // 37 tube
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_upper_die"), // 38 upperDie
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_lower_die"), // 39 lowerDie
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_upper_die_unit"), // 40 upperDieUnit
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_lower_die_unit"), // 41 lowerDieUnit
    QT_TRANSLATE_NOOP("zorv::TableNames", "processes_handling_time"), // 42 processHandlingTime
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheets_stock"), // 43 sheetStock
    QT_TRANSLATE_NOOP("zorv::TableNames", "processes_idle_time"), // 44 processIdlePeriod
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheets_material_scrap_value"), // 45 sheetMaterialScrapValue
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheets_priority"), // 46 sheetPriority
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_die_group_priority"), // 47 dieGroupPriority
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_cutting_material"), // 48 sheetCuttingMaterial
    QT_TRANSLATE_NOOP("zorv::TableNames", "sheet_bending_material"), // 49 sheetBendingMaterial
    QT_TRANSLATE_NOOP("zorv::TableNames", "tube_cutting_process"), // 50 tubeCuttingProcess
    QT_TRANSLATE_NOOP("zorv::TableNames", "tube_cutting_process_mapping"), // 51 tubeCuttingProcessMapping
    QT_TRANSLATE_NOOP("zorv::TableNames", "tube_cutting_speed"), // 52 tubeCuttingSpeed
    QT_TRANSLATE_NOOP("zorv::TableNames", "tube_cutting_pierce_time"), // 53 tubeCuttingPierceTime
    QT_TRANSLATE_NOOP("zorv::TableNames", "tubes_price"), // 54 tubePrice
    QT_TRANSLATE_NOOP("zorv::TableNames", "tubes_stock"), // 55 tubeStock
    QT_TRANSLATE_NOOP("zorv::TableNames", "tubes_material_scrap_value"), // 56 tubeMaterialScrapValue
};

// Column header ids of every table type, one per field in declared order: the source texts
// of the column headers (setting has none).
constexpr std::array<const char *, 3> columnsSheetMaterial = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "description"),
};
// The density id appears again in the tube density table. Both uses resolve to the same
// translation, so a wording that names sheets would also show up for tubes.
constexpr std::array<const char *, 2> columnsSheetMaterialDensity = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "density_in_kg_per_m_pow_3"),
};
// A mapping row pairs two different ids, sheet_material first and sheet_cutting_material second.
// Swapping them would still compile, because the count stays at two.
constexpr std::array<const char *, 2> columnsSheetCuttingMaterialMapping = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_cutting_material"),
};
constexpr std::array<const char *, 2> columnsSheetBendingMaterialMapping = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_bending_material"),
};
// The ids are exact lookup keys, units included. Renaming one here without renaming it in the
// translation data makes the header fall back to the raw id, and also changes what columnHeaderIds
// returns.
constexpr std::array<const char *, 5> columnsBendTime = {
    QT_TRANSLATE_NOOP("zorv::Tables", "mass_in_kg"),
    QT_TRANSLATE_NOOP("zorv::Tables", "t_r_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "t_r_delta_per_bend_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "t_e_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "t_e_per_bend_in_min"),
};
// Three leading columns are followed by four pairs of factor and delta, which gives 3 + 4 * 2 =
// 11. Within a pair the factor comes first, and the pairs run setup time, setup time per bend,
// unit time, unit time per bend.
constexpr std::array<const char *, 11> columnsBendTimeParameters = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_bending_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "bend_line_net_length_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "setup_time_factor"),
    QT_TRANSLATE_NOOP("zorv::Tables", "setup_time_delta_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "setup_time_per_bend_factor"),
    QT_TRANSLATE_NOOP("zorv::Tables", "setup_time_per_bend_delta_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "unit_time_factor"),
    QT_TRANSLATE_NOOP("zorv::Tables", "unit_time_delta_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "unit_time_per_bend_factor"),
    QT_TRANSLATE_NOOP("zorv::Tables", "unit_time_per_bend_delta_in_min"),
};
// Starts with the same three columns as the bend time parameters, followed by a single factor and
// delta pair, so 3 + 2 = 5 entries.
constexpr std::array<const char *, 5> columnsBendRateParameters = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_bending_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "bend_line_net_length_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "hourly_rate_factor"),
    QT_TRANSLATE_NOOP("zorv::Tables", "hourly_rate_delta_in_currency_per_h"),
};
// The max_ prefix makes the last id a separate source text from bend_line_net_length_in_mm, so it
// needs its own translation.
constexpr std::array<const char *, 3> columnsBendLineConstraint = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_bending_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "max_bend_line_net_length_in_mm"),
};
constexpr std::array<const char *, 2> columnsLaserSheetCuttingGas = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
};
// The columns differ from the pierce time table in the last entry alone. The speed id is also used
// by the deburring parameters and the tube cutting speed table, which therefore show the same
// header text.
constexpr std::array<const char *, 4> columnsLaserSheetCuttingSpeed = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_cutting_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "cutting_gas"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "speed_in_m_per_min"),
};
constexpr std::array<const char *, 4> columnsLaserSheetCuttingPierceTime = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_cutting_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "cutting_gas"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "pierce_time_in_s"),
};
// Has no thickness column, unlike the laser cutting tables for speed, pierce time and minimum
// area, so it has three entries where those have four.
constexpr std::array<const char *, 3> columnsLaserSheetCuttingRate = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_cutting_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "cutting_gas"),
    QT_TRANSLATE_NOOP("zorv::Tables", "rate_in_currency_per_h"),
};
constexpr std::array<const char *, 4> columnsLaserSheetCuttingMinArea = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_cutting_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "cutting_gas"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "min_contour_area_in_mm_pow_2"),
};
// The maximum comes before the minimum here, while the transportation costs list the minimum
// distance first. Reordering the pair to match would pass the compile-time check, which looks at
// counts, and would leave the two headers swapped over the data.
constexpr std::array<const char *, 4> columnsLaserSheetCuttingMaxThickness = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_cutting_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "cutting_gas"),
    QT_TRANSLATE_NOOP("zorv::Tables", "max_sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "min_sheet_metal_thickness_in_mm"),
};
// The two weight ids are far apart: max_weight_in_kg is at index 5 and packaging_weight_in_kg at
// index 10. New headers must go at the position of their field, not next to a related name.
constexpr std::array<const char *, 11> columnsPackaging = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "dim_x_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "dim_y_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "dim_z_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "max_weight_in_kg"),
    QT_TRANSLATE_NOOP("zorv::Tables", "price_in_currency_per_unit"),
    QT_TRANSLATE_NOOP("zorv::Tables", "t_r_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "time_package_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "time_article_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "packaging_weight_in_kg"),
};
// Some ids mix camel case with underscores. The spelling is part of the lookup key and of the raw
// ids given to callers, so tidying it up is a change of behaviour.
constexpr std::array<const char *, 9> columnsTransportationCosts = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "packaging"),
    QT_TRANSLATE_NOOP("zorv::Tables", "fixedCosts_in_currency"),
    QT_TRANSLATE_NOOP("zorv::Tables", "minCosts_in_currency"),
    QT_TRANSLATE_NOOP("zorv::Tables", "km_kg_factor_in_currency_per_km_kg"),
    QT_TRANSLATE_NOOP("zorv::Tables", "km_factor_in_currency_per_km"),
    QT_TRANSLATE_NOOP("zorv::Tables", "min_distance_in_km"),
    QT_TRANSLATE_NOOP("zorv::Tables", "max_distance_in_km"),
};
// Begins with name and has no identifier column, so code that reads headers by index cannot assume
// that index 0 is an identifier.
constexpr std::array<const char *, 4> columnsSurcharge = {
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "type"),
    QT_TRANSLATE_NOOP("zorv::Tables", "value"),
    QT_TRANSLATE_NOOP("zorv::Tables", "description"),
};
// The id process is the third column here and the first column in tables such as the process
// rates. Both places get the same translation, so its wording has to fit both.
constexpr std::array<const char *, 8> columnsProcess = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "parent_identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "cost_center"),
    QT_TRANSLATE_NOOP("zorv::Tables", "active"),
    QT_TRANSLATE_NOOP("zorv::Tables", "children_active"),
    QT_TRANSLATE_NOOP("zorv::Tables", "description"),
};
constexpr std::array<const char *, 2> columnsProcessRate = {
    QT_TRANSLATE_NOOP("zorv::Tables", "process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "rate_in_currency_per_h"),
};
constexpr std::array<const char *, 2> columnsProcessSetupTimeFallback = {
    QT_TRANSLATE_NOOP("zorv::Tables", "process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "t_r_in_min"),
};
constexpr std::array<const char *, 2> columnsProcessUnitTimeFallback = {
    QT_TRANSLATE_NOOP("zorv::Tables", "process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "t_e_in_min"),
};
// The thickness id is the same one the bending and laser cutting tables use, so the header reads
// alike in all of them.
constexpr std::array<const char *, 7> columnsSheet = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "dim_x_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "dim_y_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "description"),
};
constexpr std::array<const char *, 4> columnsSheetModulus = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet"),
    QT_TRANSLATE_NOOP("zorv::Tables", "x_modulus"),
    QT_TRANSLATE_NOOP("zorv::Tables", "y_modulus"),
    QT_TRANSLATE_NOOP("zorv::Tables", "apply_to_all_sheets"),
};
constexpr std::array<const char *, 2> columnsSheetPrice = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet"),
    QT_TRANSLATE_NOOP("zorv::Tables", "pricePerSheet"),
};
// Matches the lower die group up to the last column, where this one has a radius and the other an
// opening width. Mixing up the two arrays would not be caught by the count check, as both have
// four entries.
constexpr std::array<const char *, 4> columnsUpperDieGroup = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "export_identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "radius_in_mm"),
};
constexpr std::array<const char *, 4> columnsLowerDieGroup = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "export_identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "opening_width_in_mm"),
};
// The bending material comes first and the die groups second and third. The die group priority
// table orders the same ids differently, so column indexes cannot be carried over from one to the
// other.
constexpr std::array<const char *, 7> columnsBendDeduction = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_bending_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "upper_die_group"),
    QT_TRANSLATE_NOOP("zorv::Tables", "lower_die_group"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "bend_angle_in_deg"),
    QT_TRANSLATE_NOOP("zorv::Tables", "inner_radius_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sharp_deduction_in_mm"),
};
// The entries are plain literals without the translation macro, so nothing is offered to
// translators for them. They still have to be present, because the compile-time check compares
// their number with the field count of the setting row.
constexpr std::array<const char *, 2> columnsSetting = {
    "",
    "",
};
constexpr std::array<const char *, 2> columnsAutomaticMechanicalDeburringMaterial = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "automatic_mechanical_deburring_material"),
};
// The id max_dim_y_in_mm is shared with the dimension constraints, and the speed id with the laser
// and tube cutting speeds.
constexpr std::array<const char *, 4> columnsAutomaticMechanicalDeburringParameters = {
    QT_TRANSLATE_NOOP("zorv::Tables", "automatic_mechanical_deburring_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "max_dim_y_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "te_base_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "speed_in_m_per_min"),
};
// Grouped by limit and not by axis: the process, then the minimum for x, y and z, then the maximum
// for x, y and z, so 1 + 3 + 3 = 7. The minimum and maximum of one axis are three columns apart,
// for instance x at index 1 and index 4.
constexpr std::array<const char *, 7> columnsDimensionConstraints = {
    QT_TRANSLATE_NOOP("zorv::Tables", "process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "min_dim_x_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "min_dim_y_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "min_dim_z_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "max_dim_x_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "max_dim_y_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "max_dim_z_in_mm"),
};
constexpr std::array<const char *, 5> columnsScrewThread = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "core_hole_diameter_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "min_depth_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "symmetric_tolerance_in_mm"),
};
// The time id here is in seconds per millimetre, while the process fallback times carry minutes in
// their ids. The unit is part of the text, so a change of unit needs a new id and a new
// translation.
constexpr std::array<const char *, 3> columnsTappingTimeParameters = {
    QT_TRANSLATE_NOOP("zorv::Tables", "process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "screw_thread"),
    QT_TRANSLATE_NOOP("zorv::Tables", "te_per_mm_in_s"),
};
constexpr std::array<const char *, 3> columnsTubeMaterial = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "description"),
};
constexpr std::array<const char *, 2> columnsTubeMaterialDensity = {
    QT_TRANSLATE_NOOP("zorv::Tables", "tube_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "density_in_kg_per_m_pow_3"),
};
constexpr std::array<const char *, 4> columnsTubeProfile = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "description"),
    QT_TRANSLATE_NOOP("zorv::Tables", "geometry_json"),
};
constexpr std::array<const char *, 3> columnsTubeSpecification = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "description"),
};
// The tube's material, profile and specification follow the name in that order, and the single
// dimension comes last. The tube_material id also heads columns of the tube density, scrap value
// and cutting process mapping tables.
constexpr std::array<const char *, 6> columnsTube = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "tube_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "tube_profile"),
    QT_TRANSLATE_NOOP("zorv::Tables", "tube_specification"),
    QT_TRANSLATE_NOOP("zorv::Tables", "dim_x_in_mm"),
};
constexpr std::array<const char *, 4> columnsUpperDie = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "upper_die_group"),
    QT_TRANSLATE_NOOP("zorv::Tables", "description"),
};
constexpr std::array<const char *, 4> columnsLowerDie = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
    QT_TRANSLATE_NOOP("zorv::Tables", "lower_die_group"),
    QT_TRANSLATE_NOOP("zorv::Tables", "description"),
};
// Uses upper_die, which is a different id from upper_die_group. The matching lower die table
// differs in this first column alone.
constexpr std::array<const char *, 3> columnsUpperDieUnit = {
    QT_TRANSLATE_NOOP("zorv::Tables", "upper_die"),
    QT_TRANSLATE_NOOP("zorv::Tables", "dim_x_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "multiplicity"),
};
constexpr std::array<const char *, 3> columnsLowerDieUnit = {
    QT_TRANSLATE_NOOP("zorv::Tables", "lower_die"),
    QT_TRANSLATE_NOOP("zorv::Tables", "dim_x_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "multiplicity"),
};
// The mass id is shared with the bending base times, and the two delta ids with the bend time
// parameters, so these headers have one translation across the three tables.
constexpr std::array<const char *, 4> columnsProcessHandlingTime = {
    QT_TRANSLATE_NOOP("zorv::Tables", "process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "mass_in_kg"),
    QT_TRANSLATE_NOOP("zorv::Tables", "setup_time_delta_in_min"),
    QT_TRANSLATE_NOOP("zorv::Tables", "unit_time_delta_in_min"),
};
constexpr std::array<const char *, 2> columnsSheetStock = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet"),
    QT_TRANSLATE_NOOP("zorv::Tables", "count"),
};
constexpr std::array<const char *, 2> columnsProcessIdlePeriod = {
    QT_TRANSLATE_NOOP("zorv::Tables", "process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "time_in_h"),
};
constexpr std::array<const char *, 2> columnsSheetMaterialScrapValue = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "scrap_value_in_currency_per_kg"),
};
constexpr std::array<const char *, 2> columnsSheetPriority = {
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet"),
    QT_TRANSLATE_NOOP("zorv::Tables", "priority"),
};
// The two die groups lead, then material and thickness, and the priority closes the row. The
// priority id is shared with the sheet priority table.
constexpr std::array<const char *, 5> columnsDieGroupPriority = {
    QT_TRANSLATE_NOOP("zorv::Tables", "upper_die_group"),
    QT_TRANSLATE_NOOP("zorv::Tables", "lower_die_group"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_bending_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "sheet_metal_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "priority"),
};
// Holds the same two ids as the bending material, tube cutting process and cutting gas tables.
// Separate arrays let one table gain a column without changing the headers of the others.
constexpr std::array<const char *, 2> columnsSheetCuttingMaterial = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
};
constexpr std::array<const char *, 2> columnsSheetBendingMaterial = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
};
constexpr std::array<const char *, 2> columnsTubeCuttingProcess = {
    QT_TRANSLATE_NOOP("zorv::Tables", "identifier"),
    QT_TRANSLATE_NOOP("zorv::Tables", "name"),
};
// Contains both process and tube_cutting_process, which are distinct ids with distinct
// translations. The first is the general process header, also used by the process tables above.
constexpr std::array<const char *, 3> columnsTubeCuttingProcessMapping = {
    QT_TRANSLATE_NOOP("zorv::Tables", "process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "tube_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "tube_cutting_process"),
};
// Tubes use profile_thickness_in_mm where the sheet tables use sheet_metal_thickness_in_mm, so the
// two thickness headers can be worded independently.
constexpr std::array<const char *, 3> columnsTubeCuttingSpeed = {
    QT_TRANSLATE_NOOP("zorv::Tables", "tube_cutting_process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "profile_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "speed_in_m_per_min"),
};
constexpr std::array<const char *, 3> columnsTubeCuttingPierceTime = {
    QT_TRANSLATE_NOOP("zorv::Tables", "tube_cutting_process"),
    QT_TRANSLATE_NOOP("zorv::Tables", "profile_thickness_in_mm"),
    QT_TRANSLATE_NOOP("zorv::Tables", "pierce_time_in_s"),
};
// The price id is spelled with underscores, while the sheet price table uses pricePerSheet. The
// two follow no common pattern, so an id cannot be derived from the table name.
constexpr std::array<const char *, 2> columnsTubePrice = {
    QT_TRANSLATE_NOOP("zorv::Tables", "tube"),
    QT_TRANSLATE_NOOP("zorv::Tables", "price_per_tube"),
};
constexpr std::array<const char *, 2> columnsTubeStock = {
    QT_TRANSLATE_NOOP("zorv::Tables", "tube"),
    QT_TRANSLATE_NOOP("zorv::Tables", "count"),
};
constexpr std::array<const char *, 2> columnsTubeMaterialScrapValue = {
    QT_TRANSLATE_NOOP("zorv::Tables", "tube_material"),
    QT_TRANSLATE_NOOP("zorv::Tables", "scrap_value_in_currency_per_kg"),
};

// Entry i must be the header array of the type with value i, for example index 4 is
// columnsBendTime with its five ids. Spans let arrays of different lengths sit in one table
// without copying. They point at namespace-scope constants, which live for the whole program, so
// the views never dangle. An entry forgotten at the end becomes an empty span, which the check
// below rejects if that type has fields.
constexpr std::array<std::span<const char *const>, typeCount> columnHeaderIdTexts = {
    columnsSheetMaterial,
    columnsSheetMaterialDensity,
    columnsSheetCuttingMaterialMapping,
    columnsSheetBendingMaterialMapping,
    columnsBendTime,
    columnsBendTimeParameters,
    columnsBendRateParameters,
    columnsBendLineConstraint,
    columnsLaserSheetCuttingGas,
    columnsLaserSheetCuttingSpeed,
    columnsLaserSheetCuttingPierceTime,
    columnsLaserSheetCuttingRate,
    columnsLaserSheetCuttingMinArea,
    columnsLaserSheetCuttingMaxThickness,
    columnsPackaging,
    columnsTransportationCosts,
    columnsSurcharge,
    columnsProcess,
    columnsProcessRate,
    columnsProcessSetupTimeFallback,
    columnsProcessUnitTimeFallback,
    columnsSheet,
    columnsSheetModulus,
    columnsSheetPrice,
    columnsUpperDieGroup,
    columnsLowerDieGroup,
    columnsBendDeduction,
    columnsSetting,
    columnsAutomaticMechanicalDeburringMaterial,
    columnsAutomaticMechanicalDeburringParameters,
    columnsDimensionConstraints,
    columnsScrewThread,
    columnsTappingTimeParameters,
    columnsTubeMaterial,
    columnsTubeMaterialDensity,
    columnsTubeProfile,
    columnsTubeSpecification,
    columnsTube,
    columnsUpperDie,
    columnsLowerDie,
    columnsUpperDieUnit,
    columnsLowerDieUnit,
    columnsProcessHandlingTime,
    columnsSheetStock,
    columnsProcessIdlePeriod,
    columnsSheetMaterialScrapValue,
    columnsSheetPriority,
    columnsDieGroupPriority,
    columnsSheetCuttingMaterial,
    columnsSheetBendingMaterial,
    columnsTubeCuttingProcess,
    columnsTubeCuttingProcessMapping,
    columnsTubeCuttingSpeed,
    columnsTubeCuttingPierceTime,
    columnsTubePrice,
    columnsTubeStock,
    columnsTubeMaterialScrapValue,
};

// Source texts of the table error type names, by TableErrorType value.
constexpr std::array<const char *, 4> errorTypeKeys = {
    QT_TRANSLATE_NOOP("zorv::Tables", "referring_entry_missing"),
    QT_TRANSLATE_NOOP("zorv::Tables", "referred_entry_missing"),
    QT_TRANSLATE_NOOP("zorv::Tables", "value_invalid"),
    QT_TRANSLATE_NOOP("zorv::Tables", "unique_member_collision"),
};

// Compares each header array with the field count of its row type, entirely at compile time. It
// sees sizes and nothing else: exchanging two arrays of equal length, such as columnsSheetStock
// and columnsProcessIdlePeriod with two entries each, passes unnoticed, so the order has to be
// kept by hand.
consteval bool columnCountsMatchRows()
{
    // The cast relies on the type values running from 0 to typeCount - 1 without gaps, the same
    // assumption the array lookups make.
    for (std::size_t i = 0; i < typeCount; ++i) {
        if (columnHeaderIdTexts[i].size() != fieldCount(static_cast<Type>(i)))
            return false;
    }
    return true;
}
// Adding a field to a row type without adding its header, or the reverse, stops the build here
// instead of shifting columns at run time.
static_assert(columnCountsMatchRows(), "every field of every row type has one column header");

// Looks up a text that was marked elsewhere with the macro; context and source text must both
// equal the marked literals. When no installed translator knows the pair, Qt returns the source
// text, so a missing translation shows as the raw id.
QString translate(const char *context, const char *sourceText)
{
    // The null pointer means no disambiguation comment, matching the macros, which give none. The
    // -1 says that there is no number for choosing a plural form.
    return QCoreApplication::translate(context, sourceText, nullptr, -1);
}

} // namespace

// Gives the untranslated name, which does not depend on the language. The view points at a string
// literal, so callers may keep it for the life of the program.
std::string_view tableIdentifier(Type type)
{
    // The check must come before the index, since the array's operator[] does not test its bounds.
    // An invalid type yields a default view whose data() is null, so test for empty before using
    // it as a C string. For bendTime, value 4, the result is sheet_bending_base_times.
    return isValidType(type) ? tableIdentifiers[static_cast<std::size_t>(type)] : std::string_view();
}

// Uses the same source text that tableIdentifier returns, looked up in the table name context. The
// result is a copy in the current language and does not change if the language is switched later;
// call again to refresh it.
QString translatedTableName(Type type)
{
    // The setting type is valid but has no display name, so it leaves here together with the
    // invalid types and no lookup is made.
    if (!isValidType(type) || type == Type::setting)
        return {};
    return translate(tableNamesContext, tableIdentifiers[static_cast<std::size_t>(type)]);
}

// Position i holds the name for the error type with value i, so callers can index the result with
// the enum value.
std::array<QString, 4> translatedTableErrorTypeNames()
{
    std::array<QString, 4> names;
    // The loop is bounded by the result's size, and the key array is declared with the same size
    // of four. A new error type means raising both sizes together and adding its key at the
    // matching position.
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = translate(tablesContext, errorTypeKeys[i]);
    return names;
}

// Returns one header per field in declared order, so an index in the list is the column number. An
// invalid type gives an empty list.
QStringList translatedColumnHeaders(Type type)
{
    QStringList headers;
    if (!isValidType(type))
        return headers;
    // An empty id is not looked up but still adds a null string. Skipping it would shorten the
    // list and move the later headers away from their columns.
    for (const char *headerId : columnHeaderIdTexts[static_cast<std::size_t>(type)])
        headers.push_back(*headerId == '\0' ? QString() : translate(tablesContext, headerId));
    return headers;
}

// The language-independent counterpart of translatedColumnHeaders, with the same order and length
// for a given type. For sheetMaterialDensity it gives sheet_material and
// density_in_kg_per_m_pow_3. The vector belongs to the caller, while the views in it refer to
// literals and outlive it.
std::vector<std::string_view> columnHeaderIds(Type type)
{
    std::vector<std::string_view> ids;
    if (!isValidType(type))
        return ids;
    // Ids are passed on as they are, empty ones included, so positions agree with the translated
    // list.
    for (const char *headerId : columnHeaderIdTexts[static_cast<std::size_t>(type)])
        ids.emplace_back(headerId);
    return ids;
}

} // namespace zorv::rowapi

namespace zorv::api::detail {

// Sits in another namespace than the translate helper above, which is not visible by its plain
// name here, so it calls Qt directly.
QString translatedTubeShapeName(TubeProfileGeometryType type)
{
    // Rectangular is the one value tested, and any other value takes the circle text. A further
    // shape therefore needs its own branch. The macros yield the bare literals, so name holds the
    // source text and not yet a translation.
    const char *name = type == TubeProfileGeometryType::rectangular
                           ? QT_TRANSLATE_NOOP("zorv::TubeProfileGeometry", "rectangle")
                           : QT_TRANSLATE_NOOP("zorv::TubeProfileGeometry", "circle");
    // The context literal must stay equal to the one in both macros above, or the shape name would
    // remain untranslated.
    return QCoreApplication::translate("zorv::TubeProfileGeometry", name, nullptr, -1);
}

} // namespace zorv::api::detail

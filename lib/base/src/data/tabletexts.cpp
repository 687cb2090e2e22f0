#include "data/tabletexts.hpp"

#include "data/tubeprofilegeometry.hpp"

#include <QCoreApplication>

#include <span>

namespace zorv::rowapi {

namespace {

constexpr const char tableNamesContext[] = "zorv::TableNames";
constexpr const char tablesContext[] = "zorv::Tables";

struct TableText
{
    const char *identifier; // empty for setting
    const char *displayName; // English source text; empty for setting
};

struct ColumnText
{
    const char *headerId; // empty for setting
    const char *header; // English source text; empty for setting
};

// Table identifiers and display names, by type value.
constexpr std::array<TableText, typeCount> tableTexts = {{
    // 0 sheetMaterial
    {"sheets_material", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheets - Material")},
    // 1 sheetMaterialDensity
    {"sheets_material_density", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheets - Material density")},
    // 2 sheetCuttingMaterialMapping
    {"sheet_cutting_material_mapping", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet cutting - Sheet material mapping")},
    // 3 sheetBendingMaterialMapping
    {"sheet_bending_material_mapping", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Sheet material mapping")},
    // 4 bendTime
    {"sheet_bending_base_times", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Time base values")},
    // 5 bendTimeParameters
    {"sheet_bending_time_parameters", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Time parameters")},
    // 6 bendRateParameters
    {"sheet_bending_rate_parameters", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Hourly rate parameters")},
    // 7 bendLineConstraint
    {"sheet_bending_bend_line_constraint",
     QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Bend line constraints")},
    // 8 laserSheetCuttingGas
    {"laser_sheet_cutting_cutting_gas", QT_TRANSLATE_NOOP("zorv::TableNames", "Laser sheet cutting - Cutting gas")},
    // 9 laserSheetCuttingSpeed
    {"laser_sheet_cutting_speed", QT_TRANSLATE_NOOP("zorv::TableNames", "Laser sheet cutting - Speed")},
    // 10 laserSheetCuttingPierceTime
    {"laser_sheet_cutting_pierce_time", QT_TRANSLATE_NOOP("zorv::TableNames", "Laser sheet cutting - Pierce time")},
    // 11 laserSheetCuttingRate
    {"laser_sheet_cutting_rates", QT_TRANSLATE_NOOP("zorv::TableNames", "Laser sheet cutting - Hourly rates")},
    // 12 laserSheetCuttingMinArea
    {"laser_sheet_cutting_min_contour_area",
     QT_TRANSLATE_NOOP("zorv::TableNames", "Laser sheet cutting - Minimum contour area")},
    // 13 laserSheetCuttingMaxThickness
    {"laser_sheet_cutting_thickness_constraints",
     QT_TRANSLATE_NOOP("zorv::TableNames", "Laser sheet cutting - Sheet thickness constraints")},
    // 14 packaging
    {"packagings", QT_TRANSLATE_NOOP("zorv::TableNames", "Packagings")},
    // 15 transportationCosts
    {"transportation_costs", QT_TRANSLATE_NOOP("zorv::TableNames", "Transportation costs")},
    // 16 surcharge
    {"surcharges", QT_TRANSLATE_NOOP("zorv::TableNames", "Surcharges")},
    // 17 process
    {"processes", QT_TRANSLATE_NOOP("zorv::TableNames", "Processes")},
    // 18 processRate
    {"processes_hourly_rate", QT_TRANSLATE_NOOP("zorv::TableNames", "Processes - Hourly rate")},
    // 19 processSetupTimeFallback
    {"processes_setup_time_fallback", QT_TRANSLATE_NOOP("zorv::TableNames", "Processes - Setup time default values")},
    // 20 processUnitTimeFallback
    {"processes_unit_time_fallback", QT_TRANSLATE_NOOP("zorv::TableNames", "Processes - Unit time default values")},
    // 21 sheet
    {"sheets", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheets")},
    // 22 sheetModulus
    {"sheets_moduli", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheets - Moduli")},
    // 23 sheetPrice
    {"sheets_price", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheets - Price")},
    // 24 upperDieGroup
    {"sheet_bending_upper_die_group", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Upper die group")},
    // 25 lowerDieGroup
    {"sheet_bending_lower_die_group", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Lower die group")},
    // 26 bendDeduction
    {"bend_deduction", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Bend deduction")},
    // 27 setting: no identifier and no display name
    {"", ""},
    // 28 automaticMechanicalDeburringMaterial
    {"automatic_mechanical_deburring_material",
     QT_TRANSLATE_NOOP("zorv::TableNames", "Automatic deburring - Material")},
    // 29 automaticMechanicalDeburringParameters
    {"automatic_mechanical_deburring_parameters",
     QT_TRANSLATE_NOOP("zorv::TableNames", "Automatic deburring - Parameters")},
    // 30 dimensionConstraints
    {"processes_dimension_constraints", QT_TRANSLATE_NOOP("zorv::TableNames", "Processes - Dimension constraints")},
    // 31 screwThread
    {"screw_threads", QT_TRANSLATE_NOOP("zorv::TableNames", "Screw threads")},
    // 32 tappingTimeParameters
    {"tapping_time_parameters", QT_TRANSLATE_NOOP("zorv::TableNames", "Tapping parameters")},
    // 33 tubeMaterial
    {"tubes_material", QT_TRANSLATE_NOOP("zorv::TableNames", "Tubes - Material")},
    // 34 tubeMaterialDensity
    {"tubes_material_density", QT_TRANSLATE_NOOP("zorv::TableNames", "Tubes - Material density")},
    // 35 tubeProfile
    {"tubes_profile", QT_TRANSLATE_NOOP("zorv::TableNames", "Tubes - Profile")},
    // 36 tubeSpecification
    {"tubes_specification", QT_TRANSLATE_NOOP("zorv::TableNames", "Tubes - Specification")},
    // 37 tube
    {"tubes", QT_TRANSLATE_NOOP("zorv::TableNames", "Tubes")},
    // 38 upperDie
    {"sheet_bending_upper_die", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Upper die")},
    // 39 lowerDie
    {"sheet_bending_lower_die", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Lower die")},
    // 40 upperDieUnit
    {"sheet_bending_upper_die_unit", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Upper die unit")},
    // 41 lowerDieUnit
    {"sheet_bending_lower_die_unit", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Lower die unit")},
    // 42 processHandlingTime
    {"processes_handling_time", QT_TRANSLATE_NOOP("zorv::TableNames", "Processes - Handling time")},
    // 43 sheetStock
    {"sheets_stock", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheets - Stock")},
    // 44 processIdlePeriod
    {"processes_idle_time", QT_TRANSLATE_NOOP("zorv::TableNames", "Processes - Idle time")},
    // 45 sheetMaterialScrapValue
    {"sheets_material_scrap_value", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheets - Material scrap value")},
    // 46 sheetPriority
    {"sheets_priority", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheets - Priority")},
    // 47 dieGroupPriority
    {"sheet_bending_die_group_priority", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Die priority")},
    // 48 sheetCuttingMaterial
    {"sheet_cutting_material", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet cutting - Material")},
    // 49 sheetBendingMaterial
    {"sheet_bending_material", QT_TRANSLATE_NOOP("zorv::TableNames", "Sheet bending - Material")},
    // 50 tubeCuttingProcess
    {"tube_cutting_process", QT_TRANSLATE_NOOP("zorv::TableNames", "Tube cutting - Process")},
    // 51 tubeCuttingProcessMapping
    {"tube_cutting_process_mapping", QT_TRANSLATE_NOOP("zorv::TableNames", "Tube cutting - Process mapping")},
    // 52 tubeCuttingSpeed
    {"tube_cutting_speed", QT_TRANSLATE_NOOP("zorv::TableNames", "Tube cutting - Speed")},
    // 53 tubeCuttingPierceTime
    {"tube_cutting_pierce_time", QT_TRANSLATE_NOOP("zorv::TableNames", "Tube cutting - Pierce time")},
    // 54 tubePrice
    {"tubes_price", QT_TRANSLATE_NOOP("zorv::TableNames", "Tubes - Price")},
    // 55 tubeStock
    {"tubes_stock", QT_TRANSLATE_NOOP("zorv::TableNames", "Tubes - Stock")},
    // 56 tubeMaterialScrapValue
    {"tubes_material_scrap_value", QT_TRANSLATE_NOOP("zorv::TableNames", "Tubes - Material scrap value")},
}};

// Column headers of every table type, one per field in declared order.
constexpr std::array<ColumnText, 3> columnsSheetMaterial = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"description", QT_TRANSLATE_NOOP("zorv::Tables", "Description")},
}};
constexpr std::array<ColumnText, 2> columnsSheetMaterialDensity = {{
    {"sheet_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet - Material")},
    {"density_in_kg_per_m_pow_3", QT_TRANSLATE_NOOP("zorv::Tables", "Density [kg / m³]")},
}};
constexpr std::array<ColumnText, 2> columnsSheetCuttingMaterialMapping = {{
    {"sheet_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet - Material")},
    {"sheet_cutting_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet cutting - Material")},
}};
constexpr std::array<ColumnText, 2> columnsSheetBendingMaterialMapping = {{
    {"sheet_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet - Material")},
    {"sheet_bending_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet bending - Material")},
}};
constexpr std::array<ColumnText, 5> columnsBendTime = {{
    {"mass_in_kg", QT_TRANSLATE_NOOP("zorv::Tables", "Mass [kg]")},
    {"t_r_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Setup time [min]")},
    {"t_r_delta_per_bend_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Setup delta per bend [min]")},
    {"t_e_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Unit time [min]")},
    {"t_e_per_bend_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Te per bend [min]")},
}};
constexpr std::array<ColumnText, 11> columnsBendTimeParameters = {{
    {"sheet_bending_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet bending - Material")},
    {"sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet metal thickness [mm]")},
    {"bend_line_net_length_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Net bend line length [mm]")},
    {"setup_time_factor", QT_TRANSLATE_NOOP("zorv::Tables", "Setup time factor")},
    {"setup_time_delta_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Setup time delta [min]")},
    {"setup_time_per_bend_factor", QT_TRANSLATE_NOOP("zorv::Tables", "Setup time factor per bend")},
    {"setup_time_per_bend_delta_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Setup time delta per bend [min]")},
    {"unit_time_factor", QT_TRANSLATE_NOOP("zorv::Tables", "Unit time factor")},
    {"unit_time_delta_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Unit time delta [min]")},
    {"unit_time_per_bend_factor", QT_TRANSLATE_NOOP("zorv::Tables", "Unit time factor per bend")},
    {"unit_time_per_bend_delta_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Unit time delta per bend [min]")},
}};
constexpr std::array<ColumnText, 5> columnsBendRateParameters = {{
    {"sheet_bending_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet bending - Material")},
    {"sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet metal thickness [mm]")},
    {"bend_line_net_length_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Net bend line length [mm]")},
    {"hourly_rate_factor", QT_TRANSLATE_NOOP("zorv::Tables", "Hourly rate factor")},
    {"hourly_rate_delta_in_currency_per_h", QT_TRANSLATE_NOOP("zorv::Tables", "Hourly rate delta [currency / h]")},
}};
constexpr std::array<ColumnText, 3> columnsBendLineConstraint = {{
    {"sheet_bending_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet bending - Material")},
    {"sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet metal thickness [mm]")},
    {"max_bend_line_net_length_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Max. bend line net length [mm]")},
}};
constexpr std::array<ColumnText, 2> columnsLaserSheetCuttingGas = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
}};
constexpr std::array<ColumnText, 4> columnsLaserSheetCuttingSpeed = {{
    {"sheet_cutting_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet cutting - Material")},
    {"cutting_gas", QT_TRANSLATE_NOOP("zorv::Tables", "Cutting Gas")},
    {"sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet metal thickness [mm]")},
    {"speed_in_m_per_min", QT_TRANSLATE_NOOP("zorv::Tables", "Speed [m / min]")},
}};
constexpr std::array<ColumnText, 4> columnsLaserSheetCuttingPierceTime = {{
    {"sheet_cutting_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet cutting - Material")},
    {"cutting_gas", QT_TRANSLATE_NOOP("zorv::Tables", "Cutting Gas")},
    {"sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet metal thickness [mm]")},
    {"pierce_time_in_s", QT_TRANSLATE_NOOP("zorv::Tables", "Pierce time [s]")},
}};
constexpr std::array<ColumnText, 3> columnsLaserSheetCuttingRate = {{
    {"sheet_cutting_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet cutting - Material")},
    {"cutting_gas", QT_TRANSLATE_NOOP("zorv::Tables", "Cutting Gas")},
    {"rate_in_currency_per_h", QT_TRANSLATE_NOOP("zorv::Tables", "Hourly rate [Currency / h]")},
}};
constexpr std::array<ColumnText, 4> columnsLaserSheetCuttingMinArea = {{
    {"sheet_cutting_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet cutting - Material")},
    {"cutting_gas", QT_TRANSLATE_NOOP("zorv::Tables", "Cutting Gas")},
    {"sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet metal thickness [mm]")},
    {"min_contour_area_in_mm_pow_2", QT_TRANSLATE_NOOP("zorv::Tables", "Area [mm²]")},
}};
constexpr std::array<ColumnText, 4> columnsLaserSheetCuttingMaxThickness = {{
    {"sheet_cutting_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet cutting - Material")},
    {"cutting_gas", QT_TRANSLATE_NOOP("zorv::Tables", "Cutting Gas")},
    {"max_sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Max. sheet thickness [mm]")},
    {"min_sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Min. sheet thickness [mm]")},
}};
constexpr std::array<ColumnText, 11> columnsPackaging = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"dim_x_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Length x [mm]")},
    {"dim_y_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Length y [mm]")},
    {"dim_z_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Length z [mm]")},
    {"max_weight_in_kg", QT_TRANSLATE_NOOP("zorv::Tables", "Max. mass [kg]")},
    {"price_in_currency_per_unit", QT_TRANSLATE_NOOP("zorv::Tables", "Price [Currency / Unit]")},
    {"t_r_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Setup time [min]")},
    {"time_package_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Time per package [min]")},
    {"time_article_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Time per unit [min]")},
    {"packaging_weight_in_kg", QT_TRANSLATE_NOOP("zorv::Tables", "Packaging mass [kg]")},
}};
constexpr std::array<ColumnText, 9> columnsTransportationCosts = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"packaging", QT_TRANSLATE_NOOP("zorv::Tables", "Packaging")},
    {"fixedCosts_in_currency", QT_TRANSLATE_NOOP("zorv::Tables", "Fixed costs [Currency]")},
    {"minCosts_in_currency", QT_TRANSLATE_NOOP("zorv::Tables", "Minimum costs [Currency]")},
    {"km_kg_factor_in_currency_per_km_kg",
     QT_TRANSLATE_NOOP("zorv::Tables", "Distance-mass-factor [Currency / (km * kg)]")},
    {"km_factor_in_currency_per_km", QT_TRANSLATE_NOOP("zorv::Tables", "Distance-factor [Currency/km]")},
    {"min_distance_in_km", QT_TRANSLATE_NOOP("zorv::Tables", "Minimum Distance [km]")},
    {"max_distance_in_km", QT_TRANSLATE_NOOP("zorv::Tables", "Maximum Distance [km]")},
}};
constexpr std::array<ColumnText, 4> columnsSurcharge = {{
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"type", QT_TRANSLATE_NOOP("zorv::Tables", "Type")},
    {"value", QT_TRANSLATE_NOOP("zorv::Tables", "Value")},
    {"description", QT_TRANSLATE_NOOP("zorv::Tables", "Description")},
}};
constexpr std::array<ColumnText, 8> columnsProcess = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"parent_identifier", QT_TRANSLATE_NOOP("zorv::Tables", "Superior process")},
    {"process", QT_TRANSLATE_NOOP("zorv::Tables", "Process")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"cost_center", QT_TRANSLATE_NOOP("zorv::Tables", "Cost center")},
    {"active", QT_TRANSLATE_NOOP("zorv::Tables", "Active")},
    {"children_active", QT_TRANSLATE_NOOP("zorv::Tables", "Subprocesses active")},
    {"description", QT_TRANSLATE_NOOP("zorv::Tables", "Description")},
}};
constexpr std::array<ColumnText, 2> columnsProcessRate = {{
    {"process", QT_TRANSLATE_NOOP("zorv::Tables", "Process")},
    {"rate_in_currency_per_h", QT_TRANSLATE_NOOP("zorv::Tables", "Hourly rate [Currency / h]")},
}};
constexpr std::array<ColumnText, 2> columnsProcessSetupTimeFallback = {{
    {"process", QT_TRANSLATE_NOOP("zorv::Tables", "Process")},
    {"t_r_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Setup time [min]")},
}};
constexpr std::array<ColumnText, 2> columnsProcessUnitTimeFallback = {{
    {"process", QT_TRANSLATE_NOOP("zorv::Tables", "Process")},
    {"t_e_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Unit time [min]")},
}};
constexpr std::array<ColumnText, 7> columnsSheet = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"sheet_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet - Material")},
    {"dim_x_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Length x [mm]")},
    {"dim_y_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Length y [mm]")},
    {"sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet metal thickness [mm]")},
    {"description", QT_TRANSLATE_NOOP("zorv::Tables", "Description")},
}};
constexpr std::array<ColumnText, 4> columnsSheetModulus = {{
    {"sheet", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet")},
    {"x_modulus", QT_TRANSLATE_NOOP("zorv::Tables", "x-modulus [0, 1]")},
    {"y_modulus", QT_TRANSLATE_NOOP("zorv::Tables", "y-modulus [0, 1]")},
    {"apply_to_all_sheets", QT_TRANSLATE_NOOP("zorv::Tables", "Apply to all sheets")},
}};
constexpr std::array<ColumnText, 2> columnsSheetPrice = {{
    {"sheet", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet")},
    {"pricePerSheet", QT_TRANSLATE_NOOP("zorv::Tables", "Price per sheet [Currency]")},
}};
constexpr std::array<ColumnText, 4> columnsUpperDieGroup = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"export_identifier", QT_TRANSLATE_NOOP("zorv::Tables", "Export ID")},
    {"radius_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Radius [mm]")},
}};
constexpr std::array<ColumnText, 4> columnsLowerDieGroup = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"export_identifier", QT_TRANSLATE_NOOP("zorv::Tables", "Export ID")},
    {"opening_width_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Opening width [mm]")},
}};
constexpr std::array<ColumnText, 7> columnsBendDeduction = {{
    {"sheet_bending_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet bending - Material")},
    {"upper_die_group", QT_TRANSLATE_NOOP("zorv::Tables", "Upper die group")},
    {"lower_die_group", QT_TRANSLATE_NOOP("zorv::Tables", "Lower die group")},
    {"sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet metal thickness [mm]")},
    {"bend_angle_in_deg", QT_TRANSLATE_NOOP("zorv::Tables", "Bend angle [deg]")},
    {"inner_radius_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Inner radius [mm]")},
    {"sharp_deduction_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Bend deduction [mm]")},
}};
constexpr std::array<ColumnText, 2> columnsSetting = {{
    {"", ""},
    {"", ""},
}};
constexpr std::array<ColumnText, 2> columnsAutomaticMechanicalDeburringMaterial = {{
    {"sheet_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet - Material")},
    {"automatic_mechanical_deburring_material", QT_TRANSLATE_NOOP("zorv::Tables", "Automatic deburring - Material")},
}};
constexpr std::array<ColumnText, 4> columnsAutomaticMechanicalDeburringParameters = {{
    {"automatic_mechanical_deburring_material", QT_TRANSLATE_NOOP("zorv::Tables", "Automatic deburring - Material")},
    {"max_dim_y_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Max. dim y [mm]")},
    {"te_base_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Unit time base [min]")},
    {"speed_in_m_per_min", QT_TRANSLATE_NOOP("zorv::Tables", "Speed [m / min]")},
}};
constexpr std::array<ColumnText, 7> columnsDimensionConstraints = {{
    {"process", QT_TRANSLATE_NOOP("zorv::Tables", "Process")},
    {"min_dim_x_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Min. dimension x [mm]")},
    {"min_dim_y_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Min. dimension y [mm]")},
    {"min_dim_z_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Min. dimension z [mm]")},
    {"max_dim_x_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Max. dimension x [mm]")},
    {"max_dim_y_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Max. dim y [mm]")},
    {"max_dim_z_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Max. dimension z [mm]")},
}};
constexpr std::array<ColumnText, 5> columnsScrewThread = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"core_hole_diameter_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Core hole diameter [mm]")},
    {"min_depth_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Minimal depth [mm]")},
    {"symmetric_tolerance_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Symmetric tolerance [mm]")},
}};
constexpr std::array<ColumnText, 3> columnsTappingTimeParameters = {{
    {"process", QT_TRANSLATE_NOOP("zorv::Tables", "Process")},
    {"screw_thread", QT_TRANSLATE_NOOP("zorv::Tables", "Screw thread")},
    {"te_per_mm_in_s", QT_TRANSLATE_NOOP("zorv::Tables", "Te per mm [s]")},
}};
constexpr std::array<ColumnText, 3> columnsTubeMaterial = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"description", QT_TRANSLATE_NOOP("zorv::Tables", "Description")},
}};
constexpr std::array<ColumnText, 2> columnsTubeMaterialDensity = {{
    {"tube_material", QT_TRANSLATE_NOOP("zorv::Tables", "Tubes - Material")},
    {"density_in_kg_per_m_pow_3", QT_TRANSLATE_NOOP("zorv::Tables", "Density [kg / m³]")},
}};
constexpr std::array<ColumnText, 4> columnsTubeProfile = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"description", QT_TRANSLATE_NOOP("zorv::Tables", "Description")},
    {"geometry_json", QT_TRANSLATE_NOOP("zorv::Tables", "Geometry JSON")},
}};
constexpr std::array<ColumnText, 3> columnsTubeSpecification = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"description", QT_TRANSLATE_NOOP("zorv::Tables", "Description")},
}};
constexpr std::array<ColumnText, 6> columnsTube = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"tube_material", QT_TRANSLATE_NOOP("zorv::Tables", "Tubes - Material")},
    {"tube_profile", QT_TRANSLATE_NOOP("zorv::Tables", "Tube - Profile")},
    {"tube_specification", QT_TRANSLATE_NOOP("zorv::Tables", "Tube - Specification")},
    {"dim_x_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Length x [mm]")},
}};
constexpr std::array<ColumnText, 4> columnsUpperDie = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"upper_die_group", QT_TRANSLATE_NOOP("zorv::Tables", "Upper die group")},
    {"description", QT_TRANSLATE_NOOP("zorv::Tables", "Description")},
}};
constexpr std::array<ColumnText, 4> columnsLowerDie = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
    {"lower_die_group", QT_TRANSLATE_NOOP("zorv::Tables", "Lower die group")},
    {"description", QT_TRANSLATE_NOOP("zorv::Tables", "Description")},
}};
constexpr std::array<ColumnText, 3> columnsUpperDieUnit = {{
    {"upper_die", QT_TRANSLATE_NOOP("zorv::Tables", "Upper die")},
    {"dim_x_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Length x [mm]")},
    {"multiplicity", QT_TRANSLATE_NOOP("zorv::Tables", "Multiplicity")},
}};
constexpr std::array<ColumnText, 3> columnsLowerDieUnit = {{
    {"lower_die", QT_TRANSLATE_NOOP("zorv::Tables", "Lower die")},
    {"dim_x_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Length x [mm]")},
    {"multiplicity", QT_TRANSLATE_NOOP("zorv::Tables", "Multiplicity")},
}};
constexpr std::array<ColumnText, 4> columnsProcessHandlingTime = {{
    {"process", QT_TRANSLATE_NOOP("zorv::Tables", "Process")},
    {"mass_in_kg", QT_TRANSLATE_NOOP("zorv::Tables", "Mass [kg]")},
    {"setup_time_delta_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Setup time delta [min]")},
    {"unit_time_delta_in_min", QT_TRANSLATE_NOOP("zorv::Tables", "Unit time delta [min]")},
}};
constexpr std::array<ColumnText, 2> columnsSheetStock = {{
    {"sheet", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet")},
    {"count", QT_TRANSLATE_NOOP("zorv::Tables", "Count")},
}};
constexpr std::array<ColumnText, 2> columnsProcessIdlePeriod = {{
    {"process", QT_TRANSLATE_NOOP("zorv::Tables", "Process")},
    {"time_in_h", QT_TRANSLATE_NOOP("zorv::Tables", "Time [h]")},
}};
constexpr std::array<ColumnText, 2> columnsSheetMaterialScrapValue = {{
    {"sheet_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet - Material")},
    {"scrap_value_in_currency_per_kg", QT_TRANSLATE_NOOP("zorv::Tables", "Scrap value [Currency / kg]")},
}};
constexpr std::array<ColumnText, 2> columnsSheetPriority = {{
    {"sheet", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet")},
    {"priority", QT_TRANSLATE_NOOP("zorv::Tables", "Priority")},
}};
constexpr std::array<ColumnText, 5> columnsDieGroupPriority = {{
    {"upper_die_group", QT_TRANSLATE_NOOP("zorv::Tables", "Upper die group")},
    {"lower_die_group", QT_TRANSLATE_NOOP("zorv::Tables", "Lower die group")},
    {"sheet_bending_material", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet bending - Material")},
    {"sheet_metal_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Sheet metal thickness [mm]")},
    {"priority", QT_TRANSLATE_NOOP("zorv::Tables", "Priority")},
}};
constexpr std::array<ColumnText, 2> columnsSheetCuttingMaterial = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
}};
constexpr std::array<ColumnText, 2> columnsSheetBendingMaterial = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
}};
constexpr std::array<ColumnText, 2> columnsTubeCuttingProcess = {{
    {"identifier", QT_TRANSLATE_NOOP("zorv::Tables", "ID")},
    {"name", QT_TRANSLATE_NOOP("zorv::Tables", "Name")},
}};
constexpr std::array<ColumnText, 3> columnsTubeCuttingProcessMapping = {{
    {"process", QT_TRANSLATE_NOOP("zorv::Tables", "Process")},
    {"tube_material", QT_TRANSLATE_NOOP("zorv::Tables", "Tubes - Material")},
    {"tube_cutting_process", QT_TRANSLATE_NOOP("zorv::Tables", "Tube cutting - Process")},
}};
constexpr std::array<ColumnText, 3> columnsTubeCuttingSpeed = {{
    {"tube_cutting_process", QT_TRANSLATE_NOOP("zorv::Tables", "Tube cutting - Process")},
    {"profile_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Profile thickness [mm]")},
    {"speed_in_m_per_min", QT_TRANSLATE_NOOP("zorv::Tables", "Speed [m / min]")},
}};
constexpr std::array<ColumnText, 3> columnsTubeCuttingPierceTime = {{
    {"tube_cutting_process", QT_TRANSLATE_NOOP("zorv::Tables", "Tube cutting - Process")},
    {"profile_thickness_in_mm", QT_TRANSLATE_NOOP("zorv::Tables", "Profile thickness [mm]")},
    {"pierce_time_in_s", QT_TRANSLATE_NOOP("zorv::Tables", "Pierce time [s]")},
}};
constexpr std::array<ColumnText, 2> columnsTubePrice = {{
    {"tube", QT_TRANSLATE_NOOP("zorv::Tables", "Tube")},
    {"price_per_tube", QT_TRANSLATE_NOOP("zorv::Tables", "Price per tube")},
}};
constexpr std::array<ColumnText, 2> columnsTubeStock = {{
    {"tube", QT_TRANSLATE_NOOP("zorv::Tables", "Tube")},
    {"count", QT_TRANSLATE_NOOP("zorv::Tables", "Count")},
}};
constexpr std::array<ColumnText, 2> columnsTubeMaterialScrapValue = {{
    {"tube_material", QT_TRANSLATE_NOOP("zorv::Tables", "Tubes - Material")},
    {"scrap_value_in_currency_per_kg", QT_TRANSLATE_NOOP("zorv::Tables", "Scrap value [Currency / kg]")},
}};

constexpr std::array<std::span<const ColumnText>, typeCount> columnTexts = {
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

constexpr std::array<const char *, 4> errorTypeNames = {
    QT_TRANSLATE_NOOP("zorv::Tables", "Referring entry missing"),
    QT_TRANSLATE_NOOP("zorv::Tables", "Referred entry missing"),
    QT_TRANSLATE_NOOP("zorv::Tables", "Value invalid"),
    QT_TRANSLATE_NOOP("zorv::Tables", "Unique member collision"),
};

consteval bool columnCountsMatchRows()
{
    for (std::size_t i = 0; i < typeCount; ++i) {
        if (columnTexts[i].size() != fieldCount(static_cast<Type>(i)))
            return false;
    }
    return true;
}
static_assert(columnCountsMatchRows(), "every field of every row type has one column header");

QString translate(const char *context, const char *sourceText)
{
    return QCoreApplication::translate(context, sourceText, nullptr, -1);
}

} // namespace

std::string_view tableIdentifier(Type type)
{
    return isValidType(type) ? tableTexts[static_cast<std::size_t>(type)].identifier : std::string_view();
}

QString translatedTableName(Type type)
{
    if (!isValidType(type) || type == Type::setting)
        return {};
    return translate(tableNamesContext, tableTexts[static_cast<std::size_t>(type)].displayName);
}

std::array<QString, 4> translatedTableErrorTypeNames()
{
    std::array<QString, 4> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = translate(tablesContext, errorTypeNames[i]);
    return names;
}

QStringList translatedColumnHeaders(Type type)
{
    QStringList headers;
    if (!isValidType(type))
        return headers;
    for (const ColumnText &column : columnTexts[static_cast<std::size_t>(type)])
        headers.push_back(*column.header == '\0' ? QString() : translate(tablesContext, column.header));
    return headers;
}

std::vector<std::string_view> columnHeaderIds(Type type)
{
    std::vector<std::string_view> ids;
    if (!isValidType(type))
        return ids;
    for (const ColumnText &column : columnTexts[static_cast<std::size_t>(type)])
        ids.emplace_back(column.headerId);
    return ids;
}

} // namespace zorv::rowapi

namespace zorv::api::detail {

QString translatedTubeShapeName(TubeProfileGeometryType type)
{
    const char *name = type == TubeProfileGeometryType::rectangular
                           ? QT_TRANSLATE_NOOP("zorv::TubeProfileGeometry", "Rectangle")
                           : QT_TRANSLATE_NOOP("zorv::TubeProfileGeometry", "Circle");
    return QCoreApplication::translate("zorv::TubeProfileGeometry", name, nullptr, -1);
}

} // namespace zorv::api::detail

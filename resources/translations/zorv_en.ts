<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>zorv::backend::JsFileSystem</name>
    <message>
        <source>file_written,%1</source>
        <translation>File written: %1</translation>
    </message>
</context>
<context>
    <name>zorv::TableNames</name>
    <message>
        <source>sheets_material</source>
        <translation>Sheets - Material</translation>
    </message>
    <message>
        <source>sheets_material_density</source>
        <translation>Sheets - Material density</translation>
    </message>
    <message>
        <source>sheet_cutting_material_mapping</source>
        <translation>Sheet cutting - Sheet material mapping</translation>
    </message>
    <message>
        <source>sheet_bending_material_mapping</source>
        <translation>Sheet bending - Sheet material mapping</translation>
    </message>
    <message>
        <source>sheet_bending_base_times</source>
        <translation>Sheet bending - Time base values</translation>
    </message>
    <message>
        <source>sheet_bending_time_parameters</source>
        <translation>Sheet bending - Time parameters</translation>
    </message>
    <message>
        <source>sheet_bending_rate_parameters</source>
        <translation>Sheet bending - Hourly rate parameters</translation>
    </message>
    <message>
        <source>sheet_bending_bend_line_constraint</source>
        <translation>Sheet bending - Bend line constraints</translation>
    </message>
    <message>
        <source>laser_sheet_cutting_cutting_gas</source>
        <translation>Laser sheet cutting - Cutting gas</translation>
    </message>
    <message>
        <source>laser_sheet_cutting_speed</source>
        <translation>Laser sheet cutting - Speed</translation>
    </message>
    <message>
        <source>laser_sheet_cutting_pierce_time</source>
        <translation>Laser sheet cutting - Pierce time</translation>
    </message>
    <message>
        <source>laser_sheet_cutting_rates</source>
        <translation>Laser sheet cutting - Hourly rates</translation>
    </message>
    <message>
        <source>laser_sheet_cutting_min_contour_area</source>
        <translation>Laser sheet cutting - Minimum contour area</translation>
    </message>
    <message>
        <source>laser_sheet_cutting_thickness_constraints</source>
        <translation>Laser sheet cutting - Sheet thickness constraints</translation>
    </message>
    <message>
        <source>packagings</source>
        <translation>Packagings</translation>
    </message>
    <message>
        <source>transportation_costs</source>
        <translation>Transportation costs</translation>
    </message>
    <message>
        <source>surcharges</source>
        <translation>Surcharges</translation>
    </message>
    <message>
        <source>processes</source>
        <translation>Processes</translation>
    </message>
    <message>
        <source>processes_hourly_rate</source>
        <translation>Processes - Hourly rate</translation>
    </message>
    <message>
        <source>processes_setup_time_fallback</source>
        <translation>Processes - Setup time default values</translation>
    </message>
    <message>
        <source>processes_unit_time_fallback</source>
        <translation>Processes - Unit time default values</translation>
    </message>
    <message>
        <source>sheets</source>
        <translation>Sheets</translation>
    </message>
    <message>
        <source>sheets_moduli</source>
        <translation>Sheets - Moduli</translation>
    </message>
    <message>
        <source>sheets_price</source>
        <translation>Sheets - Price</translation>
    </message>
    <message>
        <source>sheet_bending_upper_die_group</source>
        <translation>Sheet bending - Upper die group</translation>
    </message>
    <message>
        <source>sheet_bending_lower_die_group</source>
        <translation>Sheet bending - Lower die group</translation>
    </message>
    <message>
        <source>bend_deduction</source>
        <translation>Sheet bending - Bend deduction</translation>
    </message>
    <message>
        <source>automatic_mechanical_deburring_material</source>
        <translation>Automatic deburring - Material</translation>
    </message>
    <message>
        <source>automatic_mechanical_deburring_parameters</source>
        <translation>Automatic deburring - Parameters</translation>
    </message>
    <message>
        <source>processes_dimension_constraints</source>
        <translation>Processes - Dimension constraints</translation>
    </message>
    <message>
        <source>screw_threads</source>
        <translation>Screw threads</translation>
    </message>
    <message>
        <source>tapping_time_parameters</source>
        <translation>Tapping parameters</translation>
    </message>
    <message>
        <source>tubes_material</source>
        <translation>Tubes - Material</translation>
    </message>
    <message>
        <source>tubes_material_density</source>
        <translation>Tubes - Material density</translation>
    </message>
    <message>
        <source>tubes_profile</source>
        <translation>Tubes - Profile</translation>
    </message>
    <message>
        <source>tubes_specification</source>
        <translation>Tubes - Specification</translation>
    </message>
    <message>
        <source>tubes</source>
        <translation>Tubes</translation>
    </message>
    <message>
        <source>sheet_bending_upper_die</source>
        <translation>Sheet bending - Upper die</translation>
    </message>
    <message>
        <source>sheet_bending_lower_die</source>
        <translation>Sheet bending - Lower die</translation>
    </message>
    <message>
        <source>sheet_bending_upper_die_unit</source>
        <translation>Sheet bending - Upper die unit</translation>
    </message>
    <message>
        <source>sheet_bending_lower_die_unit</source>
        <translation>Sheet bending - Lower die unit</translation>
    </message>
    <message>
        <source>processes_handling_time</source>
        <translation>Processes - Handling time</translation>
    </message>
    <message>
        <source>sheets_stock</source>
        <translation>Sheets - Stock</translation>
    </message>
    <message>
        <source>processes_idle_time</source>
        <translation>Processes - Idle time</translation>
    </message>
    <message>
        <source>sheets_material_scrap_value</source>
        <translation>Sheets - Material scrap value</translation>
    </message>
    <message>
        <source>sheets_priority</source>
        <translation>Sheets - Priority</translation>
    </message>
    <message>
        <source>sheet_bending_die_group_priority</source>
        <translation>Sheet bending - Die priority</translation>
    </message>
    <message>
        <source>sheet_cutting_material</source>
        <translation>Sheet cutting - Material</translation>
    </message>
    <message>
        <source>sheet_bending_material</source>
        <translation>Sheet bending - Material</translation>
    </message>
    <message>
        <source>tube_cutting_process</source>
        <translation>Tube cutting - Process</translation>
    </message>
    <message>
        <source>tube_cutting_process_mapping</source>
        <translation>Tube cutting - Process mapping</translation>
    </message>
    <message>
        <source>tube_cutting_speed</source>
        <translation>Tube cutting - Speed</translation>
    </message>
    <message>
        <source>tube_cutting_pierce_time</source>
        <translation>Tube cutting - Pierce time</translation>
    </message>
    <message>
        <source>tubes_price</source>
        <translation>Tubes - Price</translation>
    </message>
    <message>
        <source>tubes_stock</source>
        <translation>Tubes - Stock</translation>
    </message>
    <message>
        <source>tubes_material_scrap_value</source>
        <translation>Tubes - Material scrap value</translation>
    </message>
</context>
<context>
    <name>zorv::TubeProfileGeometry</name>
    <message>
        <source>rectangle</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>circle</source>
        <translation>Circle</translation>
    </message>
</context>
<context>
    <name>zorv::Tables</name>
    <message>
        <source>referring_entry_missing</source>
        <translation>Referring entry missing</translation>
    </message>
    <message>
        <source>referred_entry_missing</source>
        <translation>Referred entry missing</translation>
    </message>
    <message>
        <source>value_invalid</source>
        <translation>Value invalid</translation>
    </message>
    <message>
        <source>unique_member_collision</source>
        <translation>Unique member collision</translation>
    </message>
    <message>
        <source>identifier</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>sheet_material</source>
        <translation>Sheet - Material</translation>
    </message>
    <message>
        <source>density_in_kg_per_m_pow_3</source>
        <translation>Density [kg / m³]</translation>
    </message>
    <message>
        <source>sheet_cutting_material</source>
        <translation>Sheet cutting - Material</translation>
    </message>
    <message>
        <source>sheet_bending_material</source>
        <translation>Sheet bending - Material</translation>
    </message>
    <message>
        <source>mass_in_kg</source>
        <translation>Mass [kg]</translation>
    </message>
    <message>
        <source>t_r_in_min</source>
        <translation>Setup time [min]</translation>
    </message>
    <message>
        <source>t_r_delta_per_bend_in_min</source>
        <translation>Setup delta per bend [min]</translation>
    </message>
    <message>
        <source>t_e_in_min</source>
        <translation>Unit time [min]</translation>
    </message>
    <message>
        <source>t_e_per_bend_in_min</source>
        <translation>Te per bend [min]</translation>
    </message>
    <message>
        <source>sheet_metal_thickness_in_mm</source>
        <translation>Sheet metal thickness [mm]</translation>
    </message>
    <message>
        <source>bend_line_net_length_in_mm</source>
        <translation>Net bend line length [mm]</translation>
    </message>
    <message>
        <source>setup_time_factor</source>
        <translation>Setup time factor</translation>
    </message>
    <message>
        <source>setup_time_delta_in_min</source>
        <translation>Setup time delta [min]</translation>
    </message>
    <message>
        <source>setup_time_per_bend_factor</source>
        <translation>Setup time factor per bend</translation>
    </message>
    <message>
        <source>setup_time_per_bend_delta_in_min</source>
        <translation>Setup time delta per bend [min]</translation>
    </message>
    <message>
        <source>unit_time_factor</source>
        <translation>Unit time factor</translation>
    </message>
    <message>
        <source>unit_time_delta_in_min</source>
        <translation>Unit time delta [min]</translation>
    </message>
    <message>
        <source>unit_time_per_bend_factor</source>
        <translation>Unit time factor per bend</translation>
    </message>
    <message>
        <source>unit_time_per_bend_delta_in_min</source>
        <translation>Unit time delta per bend [min]</translation>
    </message>
    <message>
        <source>hourly_rate_factor</source>
        <translation>Hourly rate factor</translation>
    </message>
    <message>
        <source>hourly_rate_delta_in_currency_per_h</source>
        <translation>Hourly rate delta [currency / h]</translation>
    </message>
    <message>
        <source>max_bend_line_net_length_in_mm</source>
        <translation>Max. bend line net length [mm]</translation>
    </message>
    <message>
        <source>cutting_gas</source>
        <translation>Cutting Gas</translation>
    </message>
    <message>
        <source>speed_in_m_per_min</source>
        <translation>Speed [m / min]</translation>
    </message>
    <message>
        <source>pierce_time_in_s</source>
        <translation>Pierce time [s]</translation>
    </message>
    <message>
        <source>rate_in_currency_per_h</source>
        <translation>Hourly rate [Currency / h]</translation>
    </message>
    <message>
        <source>min_contour_area_in_mm_pow_2</source>
        <translation>Area [mm²]</translation>
    </message>
    <message>
        <source>max_sheet_metal_thickness_in_mm</source>
        <translation>Max. sheet thickness [mm]</translation>
    </message>
    <message>
        <source>min_sheet_metal_thickness_in_mm</source>
        <translation>Min. sheet thickness [mm]</translation>
    </message>
    <message>
        <source>dim_x_in_mm</source>
        <translation>Length x [mm]</translation>
    </message>
    <message>
        <source>dim_y_in_mm</source>
        <translation>Length y [mm]</translation>
    </message>
    <message>
        <source>dim_z_in_mm</source>
        <translation>Length z [mm]</translation>
    </message>
    <message>
        <source>max_weight_in_kg</source>
        <translation>Max. mass [kg]</translation>
    </message>
    <message>
        <source>price_in_currency_per_unit</source>
        <translation>Price [Currency / Unit]</translation>
    </message>
    <message>
        <source>time_package_in_min</source>
        <translation>Time per package [min]</translation>
    </message>
    <message>
        <source>time_article_in_min</source>
        <translation>Time per unit [min]</translation>
    </message>
    <message>
        <source>packaging_weight_in_kg</source>
        <translation>Packaging mass [kg]</translation>
    </message>
    <message>
        <source>packaging</source>
        <translation>Packaging</translation>
    </message>
    <message>
        <source>fixedCosts_in_currency</source>
        <translation>Fixed costs [Currency]</translation>
    </message>
    <message>
        <source>minCosts_in_currency</source>
        <translation>Minimum costs [Currency]</translation>
    </message>
    <message>
        <source>km_kg_factor_in_currency_per_km_kg</source>
        <translation>Distance-mass-factor [Currency / (km * kg)]</translation>
    </message>
    <message>
        <source>km_factor_in_currency_per_km</source>
        <translation>Distance-factor [Currency/km]</translation>
    </message>
    <message>
        <source>min_distance_in_km</source>
        <translation>Minimum Distance [km]</translation>
    </message>
    <message>
        <source>max_distance_in_km</source>
        <translation>Maximum Distance [km]</translation>
    </message>
    <message>
        <source>type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>parent_identifier</source>
        <translation>Superior process</translation>
    </message>
    <message>
        <source>process</source>
        <translation>Process</translation>
    </message>
    <message>
        <source>cost_center</source>
        <translation>Cost center</translation>
    </message>
    <message>
        <source>active</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>children_active</source>
        <translation>Subprocesses active</translation>
    </message>
    <message>
        <source>sheet</source>
        <translation>Sheet</translation>
    </message>
    <message>
        <source>x_modulus</source>
        <translation>x-modulus [0, 1]</translation>
    </message>
    <message>
        <source>y_modulus</source>
        <translation>y-modulus [0, 1]</translation>
    </message>
    <message>
        <source>apply_to_all_sheets</source>
        <translation>Apply to all sheets</translation>
    </message>
    <message>
        <source>pricePerSheet</source>
        <translation>Price per sheet [Currency]</translation>
    </message>
    <message>
        <source>export_identifier</source>
        <translation>Export ID</translation>
    </message>
    <message>
        <source>radius_in_mm</source>
        <translation>Radius [mm]</translation>
    </message>
    <message>
        <source>opening_width_in_mm</source>
        <translation>Opening width [mm]</translation>
    </message>
    <message>
        <source>upper_die_group</source>
        <translation>Upper die group</translation>
    </message>
    <message>
        <source>lower_die_group</source>
        <translation>Lower die group</translation>
    </message>
    <message>
        <source>bend_angle_in_deg</source>
        <translation>Bend angle [deg]</translation>
    </message>
    <message>
        <source>inner_radius_in_mm</source>
        <translation>Inner radius [mm]</translation>
    </message>
    <message>
        <source>sharp_deduction_in_mm</source>
        <translation>Bend deduction [mm]</translation>
    </message>
    <message>
        <source>automatic_mechanical_deburring_material</source>
        <translation>Automatic deburring - Material</translation>
    </message>
    <message>
        <source>max_dim_y_in_mm</source>
        <translation>Max. dim y [mm]</translation>
    </message>
    <message>
        <source>te_base_in_min</source>
        <translation>Unit time base [min]</translation>
    </message>
    <message>
        <source>min_dim_x_in_mm</source>
        <translation>Min. dimension x [mm]</translation>
    </message>
    <message>
        <source>min_dim_y_in_mm</source>
        <translation>Min. dimension y [mm]</translation>
    </message>
    <message>
        <source>min_dim_z_in_mm</source>
        <translation>Min. dimension z [mm]</translation>
    </message>
    <message>
        <source>max_dim_x_in_mm</source>
        <translation>Max. dimension x [mm]</translation>
    </message>
    <message>
        <source>max_dim_z_in_mm</source>
        <translation>Max. dimension z [mm]</translation>
    </message>
    <message>
        <source>core_hole_diameter_in_mm</source>
        <translation>Core hole diameter [mm]</translation>
    </message>
    <message>
        <source>min_depth_in_mm</source>
        <translation>Minimal depth [mm]</translation>
    </message>
    <message>
        <source>symmetric_tolerance_in_mm</source>
        <translation>Symmetric tolerance [mm]</translation>
    </message>
    <message>
        <source>screw_thread</source>
        <translation>Screw thread</translation>
    </message>
    <message>
        <source>te_per_mm_in_s</source>
        <translation>Te per mm [s]</translation>
    </message>
    <message>
        <source>tube_material</source>
        <translation>Tubes - Material</translation>
    </message>
    <message>
        <source>geometry_json</source>
        <translation>Geometry JSON</translation>
    </message>
    <message>
        <source>tube_profile</source>
        <translation>Tube - Profile</translation>
    </message>
    <message>
        <source>tube_specification</source>
        <translation>Tube - Specification</translation>
    </message>
    <message>
        <source>upper_die</source>
        <translation>Upper die</translation>
    </message>
    <message>
        <source>multiplicity</source>
        <translation>Multiplicity</translation>
    </message>
    <message>
        <source>lower_die</source>
        <translation>Lower die</translation>
    </message>
    <message>
        <source>count</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>time_in_h</source>
        <translation>Time [h]</translation>
    </message>
    <message>
        <source>scrap_value_in_currency_per_kg</source>
        <translation>Scrap value [Currency / kg]</translation>
    </message>
    <message>
        <source>priority</source>
        <translation>Priority</translation>
    </message>
    <message>
        <source>tube_cutting_process</source>
        <translation>Tube cutting - Process</translation>
    </message>
    <message>
        <source>profile_thickness_in_mm</source>
        <translation>Profile thickness [mm]</translation>
    </message>
    <message>
        <source>tube</source>
        <translation>Tube</translation>
    </message>
    <message>
        <source>price_per_tube</source>
        <translation>Price per tube</translation>
    </message>
    <message>
        <source>own_process</source>
        <translation>Own Process</translation>
    </message>
    <message>
        <source>commission</source>
        <translation>Commissioning</translation>
    </message>
    <message>
        <source>box</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>quarter_europalett</source>
        <translation>Quarter europalett</translation>
    </message>
    <message>
        <source>half_europalett</source>
        <translation>Half europalett</translation>
    </message>
    <message>
        <source>europalett</source>
        <translation>Europalett</translation>
    </message>
    <message>
        <source>small_format</source>
        <translation>Small-format</translation>
    </message>
    <message>
        <source>production_overhead_factor</source>
        <translation>Production overhead factor</translation>
    </message>
    <message>
        <source>material_costs_factor</source>
        <translation>Materialcosts factor</translation>
    </message>
    <message>
        <source>global_factor</source>
        <translation>Global factor</translation>
    </message>
</context>
<context>
    <name>zorv::Translater</name>
    <message>
        <source>sheet</source>
        <translation>Sheet</translation>
    </message>
    <message>
        <source>sheetcutting</source>
        <translation>Sheet Cutting</translation>
    </message>
    <message>
        <source>joining</source>
        <translation>Joining</translation>
    </message>
    <message>
        <source>tubecutting</source>
        <translation>Tube Cutting</translation>
    </message>
    <message>
        <source>sheetbending</source>
        <translation>Bending</translation>
    </message>
    <message>
        <source>userdefined</source>
        <translation>Userdefined</translation>
    </message>
    <message>
        <source>userdefinedbase</source>
        <translation>Purchased Part</translation>
    </message>
    <message>
        <source>undefined</source>
        <translation>Undefined</translation>
    </message>
    <message>
        <source>packaging</source>
        <translation>Packaging</translation>
    </message>
    <message>
        <source>transform</source>
        <translation>Transform</translation>
    </message>
    <message>
        <source>tube</source>
        <translation>Tube</translation>
    </message>
    <message>
        <source>process_undefined</source>
        <translation>Undefined</translation>
    </message>
    <message>
        <source>process_manufacturing</source>
        <translation>Manufacturing Process</translation>
    </message>
    <message>
        <source>process_semimanufactured</source>
        <translation>Semimanufactured Product</translation>
    </message>
    <message>
        <source>process_sheetcutting</source>
        <translation>Sheet Cutting</translation>
    </message>
    <message>
        <source>process_lasersheetcutting</source>
        <translation>Laser Cutting</translation>
    </message>
    <message>
        <source>process_joining</source>
        <translation>Joining</translation>
    </message>
    <message>
        <source>process_externalpart</source>
        <translation>Purchased Part</translation>
    </message>
    <message>
        <source>process_sheet</source>
        <translation>Sheet</translation>
    </message>
    <message>
        <source>process_userdefinedbase</source>
        <translation>User defined Process</translation>
    </message>
    <message>
        <source>process_assembling</source>
        <translation>Assembling</translation>
    </message>
    <message>
        <source>process_forcefitting</source>
        <translation>Force Fitting</translation>
    </message>
    <message>
        <source>process_joining_welding</source>
        <translation>Joining by Welding</translation>
    </message>
    <message>
        <source>process_joining_brazing</source>
        <translation>Joining by Brazing</translation>
    </message>
    <message>
        <source>process_bonding</source>
        <translation>Bonding</translation>
    </message>
    <message>
        <source>process_autogenouswelding</source>
        <translation>Autogenous Welding</translation>
    </message>
    <message>
        <source>process_arcwelding</source>
        <translation>Arc Welding</translation>
    </message>
    <message>
        <source>process_gasshieldedwelding</source>
        <translation>Gas Shield Welding</translation>
    </message>
    <message>
        <source>process_migwelding</source>
        <translation>MIG Welding</translation>
    </message>
    <message>
        <source>process_magwelding</source>
        <translation>MAG Welding</translation>
    </message>
    <message>
        <source>process_tigwelding</source>
        <translation>TIG Welding</translation>
    </message>
    <message>
        <source>process_plasmawelding</source>
        <translation>Plasma Welding</translation>
    </message>
    <message>
        <source>process_laserwelding</source>
        <translation>Laser Welding</translation>
    </message>
    <message>
        <source>process_pressurewelding</source>
        <translation>Welding With Pressure</translation>
    </message>
    <message>
        <source>process_resistancewelding</source>
        <translation>Resistance Welding</translation>
    </message>
    <message>
        <source>process_studwelding</source>
        <translation>Arc Stud Welding</translation>
    </message>
    <message>
        <source>process_forming</source>
        <translation>Forming</translation>
    </message>
    <message>
        <source>process_bendforming</source>
        <translation>Bend Forming</translation>
    </message>
    <message>
        <source>process_bendwithouttool</source>
        <translation>Free Bending</translation>
    </message>
    <message>
        <source>process_diebending</source>
        <translation>Die Bending</translation>
    </message>
    <message>
        <source>process_sheetmetalfolding</source>
        <translation>Sheet Metal Folding</translation>
    </message>
    <message>
        <source>process_cutting</source>
        <translation>Cutting</translation>
    </message>
    <message>
        <source>process_removaloperation</source>
        <translation>Removal</translation>
    </message>
    <message>
        <source>process_plasmasheetcutting</source>
        <translation>Plasma Cutting</translation>
    </message>
    <message>
        <source>process_waterjetsheetcutting</source>
        <translation>Waterjet Cutting</translation>
    </message>
    <message>
        <source>process_machining</source>
        <translation>Machining</translation>
    </message>
    <message>
        <source>process_milling</source>
        <translation>Milling</translation>
    </message>
    <message>
        <source>process_turning</source>
        <translation>Turning</translation>
    </message>
    <message>
        <source>process_drilling</source>
        <translation>Drilling</translation>
    </message>
    <message>
        <source>process_threading</source>
        <translation>Threading</translation>
    </message>
    <message>
        <source>process_userdefined_machining</source>
        <translation>User-defined machining</translation>
    </message>
    <message>
        <source>process_userdefined_threading</source>
        <translation>User-defined threading</translation>
    </message>
    <message>
        <source>process_userdefined_countersinking</source>
        <translation>User-defined countersinking</translation>
    </message>
    <message>
        <source>process_mechanicaldeburring</source>
        <translation>Mechanical Deburring</translation>
    </message>
    <message>
        <source>process_cleaning</source>
        <translation>Cleaning</translation>
    </message>
    <message>
        <source>process_coating</source>
        <translation>Coating</translation>
    </message>
    <message>
        <source>process_spraypainting</source>
        <translation>Spray Painting</translation>
    </message>
    <message>
        <source>process_powdercoating</source>
        <translation>Powder Coating</translation>
    </message>
    <message>
        <source>process_sheetbending</source>
        <translation>Sheet Bending</translation>
    </message>
    <message>
        <source>process_transport</source>
        <translation>Transport</translation>
    </message>
    <message>
        <source>process_packaging</source>
        <translation>Packaging</translation>
    </message>
    <message>
        <source>process_automatic_mechanical_deburring</source>
        <translation>Automatic deburring</translation>
    </message>
    <message>
        <source>process_manual_mechanical_deburring</source>
        <translation>Manual deburring</translation>
    </message>
    <message>
        <source>process_slide_grinding</source>
        <translation>Slide grinding</translation>
    </message>
    <message>
        <source>process_sheet_tapping</source>
        <translation>Tapping (sheet)</translation>
    </message>
    <message>
        <source>process_user_defined_tube</source>
        <translation>User-defined tube</translation>
    </message>
    <message>
        <source>tube_cutting</source>
        <translation>Tube cutting</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>Millimeter</translation>
    </message>
    <message>
        <source>m</source>
        <translation>Meter</translation>
    </message>
    <message>
        <source>kg</source>
        <translation>Kilogram</translation>
    </message>
    <message>
        <source>units</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>tons</source>
        <translation>Tons</translation>
    </message>
    <message>
        <source>meterspersecond</source>
        <translation>Meters/Second</translation>
    </message>
    <message>
        <source>metersperminute</source>
        <translation>Meters/Minute</translation>
    </message>
    <message>
        <source>min</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>EUR/t</source>
        <translation>EUR/Ton</translation>
    </message>
</context>
<context>
    <name>KvStoreErrors</name>
    <message>
        <source>network_error</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>network_proxy_error</source>
        <translation>Proxy network error</translation>
    </message>
    <message>
        <source>content_not_found</source>
        <translation>Content not found</translation>
    </message>
    <message>
        <source>access_denied</source>
        <translation>Access denied</translation>
    </message>
    <message>
        <source>internal_error</source>
        <translation>Internal error</translation>
    </message>
    <message>
        <source>internal_server_error</source>
        <translation>Internal server error</translation>
    </message>
    <message>
        <source>hash_mismatch</source>
        <translation>Hash mismatch</translation>
    </message>
    <message>
        <source>outcome_unknown</source>
        <translation>Outcome unknown</translation>
    </message>
</context>
<context>
    <name>zorv::backend::JsUtil</name>
    <message>
        <source>graph</source>
        <translation>Manufacturing Graph</translation>
    </message>
    <message>
        <source>setup_time</source>
        <translation>Setup Time</translation>
    </message>
    <message>
        <source>setup_time_abbr</source>
        <translation>Tr</translation>
    </message>
    <message>
        <source>unit_time</source>
        <translation>Unit Time</translation>
    </message>
    <message>
        <source>unit_time_abbr</source>
        <translation>Te</translation>
    </message>
    <message>
        <source>material_costs</source>
        <translation>Material costs</translation>
    </message>
    <message>
        <source>setup_costs</source>
        <translation>Setup costs</translation>
    </message>
    <message>
        <source>unit_costs</source>
        <translation>Unit costs</translation>
    </message>
    <message>
        <source>material</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>multiplicity</source>
        <translation>Multiplicity</translation>
    </message>
    <message>
        <source>dimensions</source>
        <translation>Dimensions</translation>
    </message>
    <message>
        <source>mass</source>
        <translation>mass</translation>
    </message>
    <message>
        <source>length</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>width</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>height</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>calculation</source>
        <translation>Calculation</translation>
    </message>
    <message>
        <source>overview</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>summary</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>article</source>
        <translation>Article</translation>
    </message>
    <message>
        <source>articles</source>
        <translation>Articles</translation>
    </message>
    <message>
        <source>single_price</source>
        <translation>Single price</translation>
    </message>
    <message>
        <source>overall_price</source>
        <translation>Overall price</translation>
    </message>
    <message>
        <source>batch_size</source>
        <translation>Batch size</translation>
    </message>
    <message>
        <source>batch_prices</source>
        <translation>Batch prices</translation>
    </message>
    <message>
        <source>single_manufacturing_costs</source>
        <translation>Manufacturing costs / unit</translation>
    </message>
    <message>
        <source>overall_manufacturing_costs</source>
        <translation>Manufacturing costs / total</translation>
    </message>
    <message>
        <source>single_selling_price</source>
        <translation>Selling price / unit</translation>
    </message>
    <message>
        <source>overall_selling_price</source>
        <translation>Selling price / total</translation>
    </message>
    <message>
        <source>contour_length</source>
        <translation>Contour length</translation>
    </message>
    <message>
        <source>num_piercings</source>
        <translation>No. Piercings</translation>
    </message>
    <message>
        <source>cutting_gas</source>
        <translation>Cutting gas</translation>
    </message>
    <message>
        <source>num_bends</source>
        <translation>No. Bends</translation>
    </message>
    <message>
        <source>part_data</source>
        <translation>Part data</translation>
    </message>
    <message>
        <source>quotation</source>
        <translation>Quotation</translation>
    </message>
    <message>
        <source>customer_id</source>
        <translation>Customer ID</translation>
    </message>
    <message>
        <source>quotation_id</source>
        <translation>Quotation ID</translation>
    </message>
    <message>
        <source>date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>image_similar</source>
        <translation>Image similar</translation>
    </message>
    <message>
        <source>quotation_item</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>quotation_items</source>
        <translation>Items</translation>
    </message>
    <message>
        <source>quotation_work_step</source>
        <translation>Work step</translation>
    </message>
    <message>
        <source>quotation_single_price</source>
        <translation>Unit price</translation>
    </message>
    <message>
        <source>quotation_overall_price</source>
        <translation>Total price</translation>
    </message>
    <message>
        <source>job_card</source>
        <translation>Job card</translation>
    </message>
    <message>
        <source>manufacturing_files</source>
        <translation>Manufacturing files</translation>
    </message>
    <message>
        <source>export_work_steps</source>
        <translation>Export work steps</translation>
    </message>
    <message>
        <source>export_images</source>
        <translation>Export images</translation>
    </message>
    <message>
        <source>graph_node_config_material</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>graph_node_config_comment</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>graph_node_config_laser_cutting_gas</source>
        <translation>Cutting gas</translation>
    </message>
    <message>
        <source>graph_node_config_laser_cutting_tolerance</source>
        <translation>Cutting tolerance [mm]</translation>
    </message>
    <message>
        <source>graph_node_config_external_part_price</source>
        <translation>Price of purchased part</translation>
    </message>
    <message>
        <source>graph_node_config_user_defined_material_costs</source>
        <translation>Material costs</translation>
    </message>
    <message>
        <source>graph_node_config_user_defined_setup_time</source>
        <translation>Tr [s]</translation>
    </message>
    <message>
        <source>graph_node_config_user_defined_unit_time</source>
        <translation>Te [s]</translation>
    </message>
    <message>
        <source>graph_node_config_packaging</source>
        <translation>Packaging</translation>
    </message>
    <message>
        <source>graph_node_config_sheet</source>
        <translation>Sheet</translation>
    </message>
    <message>
        <source>graph_node_config_kilometer</source>
        <translation>Distance [km]</translation>
    </message>
    <message>
        <source>sheet_bending_die_selection</source>
        <translation>Die selection</translation>
    </message>
    <message>
        <source>info_done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>info_exporting_graph</source>
        <translation>Exporting graph</translation>
    </message>
    <message>
        <source>info_creating_graph_json</source>
        <translation>Creating graph JSON</translation>
    </message>
    <message>
        <source>info_creating_graph_xml</source>
        <translation>Creating graph XML</translation>
    </message>
    <message>
        <source>info_creating_calculation</source>
        <translation>Creating calculation</translation>
    </message>
    <message>
        <source>info_creating_quotation</source>
        <translation>Creating quotation</translation>
    </message>
    <message>
        <source>info_computing_node_times</source>
        <translation>Computing node times</translation>
    </message>
    <message>
        <source>info_computing_node_costs</source>
        <translation>Computing node costs</translation>
    </message>
    <message>
        <source>info_computing_costs</source>
        <translation>Computing costs</translation>
    </message>
    <message>
        <source>info_export_finished</source>
        <translation>Export finished</translation>
    </message>
    <message>
        <source>mw_fsm_file_open_invalid_input</source>
        <translation>Invalid input file</translation>
    </message>
    <message>
        <source>error_writing_file</source>
        <translation>Error writing file</translation>
    </message>
    <message>
        <source>error_creating_path</source>
        <translation>Error creating path</translation>
    </message>
    <message>
        <source>error_creating_link</source>
        <translation>Error creating link</translation>
    </message>
    <message>
        <source>error_overwriting_export_dir</source>
        <translation>Error overwriting the export directory</translation>
    </message>
    <message>
        <source>error_undefined_processtype</source>
        <translation>Undefined process type</translation>
    </message>
    <message>
        <source>abort_export</source>
        <translation>Export aborted</translation>
    </message>
    <message>
        <source>fix_export_dir</source>
        <translation>Please choose another export directory</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>export_settings</source>
        <translation>Export settings</translation>
    </message>
    <message>
        <source>export_directory</source>
        <translation>Export directory</translation>
    </message>
    <message>
        <source>overwrite_directory_title?</source>
        <translation>Overwrite directory?</translation>
    </message>
    <message>
        <source>overwrite_directory_question?</source>
        <translation>Overwrite this directory?</translation>
    </message>
    <message>
        <source>two_dim_dxf_cutting</source>
        <translation>2D cutting drawing (DXF)</translation>
    </message>
    <message>
        <source>two_dim_dxf_bending</source>
        <translation>2D bending drawing (DXF)</translation>
    </message>
    <message>
        <source>two_dim_svg</source>
        <translation>2D drawing (SVG)</translation>
    </message>
    <message>
        <source>two_dim_geo_cutting</source>
        <translation>2D cutting drawing (GEO)</translation>
    </message>
    <message>
        <source>two_dim_geo_bending</source>
        <translation>2D bending drawing (GEO)</translation>
    </message>
    <message>
        <source>three_dim_step_generated</source>
        <translation>3D model, generated (STEP)</translation>
    </message>
    <message>
        <source>three_dim_step_input</source>
        <translation>3D model, input (STEP)</translation>
    </message>
    <message>
        <source>three_dim_png_rendering</source>
        <translation>3D representation (PNG)</translation>
    </message>
    <message>
        <source>joining_instructions</source>
        <translation>Joining instructions</translation>
    </message>
    <message>
        <source>job_cards</source>
        <translation>Job cards</translation>
    </message>
    <message>
        <source>sender_address</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>default_sender_address</source>
        <translation>Sender name
Street 1
12345 City</translation>
    </message>
    <message>
        <source>receiver_address</source>
        <translation>Receiver address</translation>
    </message>
    <message>
        <source>default_receiver_address</source>
        <translation>Receiver name
Street 1
12345 City</translation>
    </message>
    <message>
        <source>quotation_text_begin</source>
        <translation>Introductory text</translation>
    </message>
    <message>
        <source>default_quotation_text_begin:</source>
        <translation>Dear Sir or Madam,
Thank you for your enquiry.
We are pleased to make you the following offer:</translation>
    </message>
    <message>
        <source>quotation_text_end</source>
        <translation>Closing text</translation>
    </message>
    <message>
        <source>default_quotation_text_end</source>
        <translation>We look forward to your order.
Kind regards</translation>
    </message>
    <message>
        <source>comment</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>sheet_thickness</source>
        <translation>Sheet thickness</translation>
    </message>
    <message>
        <source>file_open_error_title</source>
        <translation>Error opening file</translation>
    </message>
    <message>
        <source>file_open_error_message:</source>
        <translation>This file could not be opened:</translation>
    </message>
    <message>
        <source>import_layered</source>
        <translation>Import layered drawing</translation>
    </message>
    <message>
        <source>export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>identifier</source>
        <translation>Identifier</translation>
    </message>
    <message>
        <source>dim_x_in_mm</source>
        <translation>Dimension x [mm]</translation>
    </message>
    <message>
        <source>dim_y_in_mm</source>
        <translation>Dimension y [mm]</translation>
    </message>
    <message>
        <source>consumption</source>
        <translation>Consumption</translation>
    </message>
    <message>
        <source>erp_input_data</source>
        <translation>ERP input data</translation>
    </message>
    <message>
        <source>quotation_error_title</source>
        <translation>Quotation error</translation>
    </message>
    <message>
        <source>quotation_error_text.</source>
        <translation>The total price is invalid.  Aborting.</translation>
    </message>
    <message>
        <source>new_project</source>
        <translation>New Project</translation>
    </message>
    <message>
        <source>upper_die_group</source>
        <translation>Upper die group</translation>
    </message>
    <message>
        <source>lower_die_group</source>
        <translation>Lower die group</translation>
    </message>
    <message>
        <source>radius_constructed</source>
        <translation>Constructed radius</translation>
    </message>
    <message>
        <source>radius_resulting</source>
        <translation>Resulting radius</translation>
    </message>
    <message>
        <source>tolerances_in_mm_for_nominal_size_range_in_mm</source>
        <translation>Tolerances [mm] for nominal size range [mm]</translation>
    </message>
    <message>
        <source>tolerance_class</source>
        <translation>Tolerance class</translation>
    </message>
    <message>
        <source>fine</source>
        <translation>fine</translation>
    </message>
    <message>
        <source>medium</source>
        <translation>medium</translation>
    </message>
    <message>
        <source>rough</source>
        <translation>rough</translation>
    </message>
    <message>
        <source>very_rough</source>
        <translation>very rough</translation>
    </message>
    <message>
        <source>sheet_blank</source>
        <translation>Sheet blank</translation>
    </message>
    <message>
        <source>bend_drawing</source>
        <translation>Bend drawing</translation>
    </message>
    <message>
        <source>no_valid_node_found_title</source>
        <translation>No valid node found</translation>
    </message>
    <message>
        <source>no_valid_node_found_text.</source>
        <translation>No valid node was found.</translation>
    </message>
    <message>
        <source>previous_step</source>
        <translation>Previous step</translation>
    </message>
    <message>
        <source>next_step</source>
        <translation>Next step</translation>
    </message>
    <message>
        <source>enter_sub_joining</source>
        <translation>Enter sub-joining</translation>
    </message>
    <message>
        <source>leave_sub_joining</source>
        <translation>Leave sub-joining</translation>
    </message>
    <message>
        <source>jump_to_start</source>
        <translation>Jump to start</translation>
    </message>
    <message>
        <source>jump_to_end</source>
        <translation>Jump to end</translation>
    </message>
    <message>
        <source>toggle_step_list</source>
        <translation>Show / hide step list</translation>
    </message>
    <message>
        <source>joining_navi_header</source>
        <translation>Joining navigation</translation>
    </message>
    <message>
        <source>model_movement_header</source>
        <translation>Model movement</translation>
    </message>
    <message>
        <source>settingsHeader</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>about_header</source>
        <translation>About</translation>
    </message>
    <message>
        <source>created_with_zorv</source>
        <translation>Created with Zorv</translation>
    </message>
    <message>
        <source>auto_adjust_view</source>
        <translation>Adjust view automatically</translation>
    </message>
    <message>
        <source>auto_navigation</source>
        <translation>Automatic navigation</translation>
    </message>
    <message>
        <source>tables_save_to_file</source>
        <translation>Save tables to file</translation>
    </message>
    <message>
        <source>tables_load_from_file</source>
        <translation>Load tables from file</translation>
    </message>
    <message>
        <source>table_import_json_files</source>
        <translation>Import JSON files</translation>
    </message>
    <message>
        <source>table_import_csv_files</source>
        <translation>Import CSV files</translation>
    </message>
    <message>
        <source>table_import_from_server</source>
        <translation>Import from server</translation>
    </message>
    <message>
        <source>table_export_path</source>
        <translation>Table export path</translation>
    </message>
    <message>
        <source>table_import_path</source>
        <translation>Table import path</translation>
    </message>
    <message>
        <source>table_import_error_title</source>
        <translation>Table import error</translation>
    </message>
    <message>
        <source>table_import_error_message.</source>
        <translation>The table could not be imported.</translation>
    </message>
    <message>
        <source>import_tables</source>
        <translation>Import tables</translation>
    </message>
    <message>
        <source>import_following_tables?</source>
        <translation>Import the following tables?</translation>
    </message>
    <message>
        <source>deserialization_error</source>
        <translation>Deserialization error</translation>
    </message>
    <message>
        <source>deserialization_error_message.</source>
        <translation>The data could not be read.</translation>
    </message>
    <message>
        <source>set_as_external_table(s)?</source>
        <translation>Set as external table(s)?</translation>
    </message>
    <message>
        <source>table_import_error</source>
        <translation>Table import error</translation>
    </message>
    <message>
        <source>no_valid_table_found</source>
        <translation>No valid table found</translation>
    </message>
    <message>
        <source>table_type_of_file:</source>
        <translation>Table type of file:</translation>
    </message>
    <message>
        <source>table_import_file_selection</source>
        <translation>Select files to import</translation>
    </message>
    <message>
        <source>edit_material</source>
        <translation>Edit material</translation>
    </message>
    <message>
        <source>edit_joining_sequence</source>
        <translation>Edit joining sequence</translation>
    </message>
    <message>
        <source>edit_sheet_filter</source>
        <translation>Edit sheet filter</translation>
    </message>
    <message>
        <source>edit_bending_tools</source>
        <translation>Edit bending tools</translation>
    </message>
    <message>
        <source>edit_process</source>
        <translation>Edit process</translation>
    </message>
    <message>
        <source>edit_multiplicity</source>
        <translation>Edit multiplicity</translation>
    </message>
    <message>
        <source>edit_cutting_gas</source>
        <translation>Edit cutting gas</translation>
    </message>
    <message>
        <source>edit_calculation_parameters</source>
        <translation>Edit calculation parameters</translation>
    </message>
    <message>
        <source>edit_comment</source>
        <translation>Edit comment</translation>
    </message>
    <message>
        <source>prepend_node</source>
        <translation>Prepend node</translation>
    </message>
    <message>
        <source>append_node</source>
        <translation>Append node</translation>
    </message>
    <message>
        <source>delete_node</source>
        <translation>Delete node</translation>
    </message>
    <message>
        <source>set_default_values</source>
        <translation>Set default values</translation>
    </message>
    <message>
        <source>edit_export_settings</source>
        <translation>Edit export settings</translation>
    </message>
    <message>
        <source>edit_packaging</source>
        <translation>Edit packaging</translation>
    </message>
    <message>
        <source>enabled</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>costs</source>
        <translation>Costs</translation>
    </message>
    <message>
        <source>test_report</source>
        <translation>Test report</translation>
    </message>
    <message>
        <source>edit_test_report</source>
        <translation>Edit test report</translation>
    </message>
    <message>
        <source>edit_fixed_rotations</source>
        <translation>Edit fixed rotations</translation>
    </message>
    <message>
        <source>rotation</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>free</source>
        <translation>free</translation>
    </message>
    <message>
        <source>fixed_to_0_180_deg</source>
        <translation>fixed to 0° / 180°</translation>
    </message>
    <message>
        <source>fixed_to_90_270_deg</source>
        <translation>fixed to 90° / 270°</translation>
    </message>
    <message>
        <source>net_length</source>
        <translation>Net length</translation>
    </message>
    <message>
        <source>speed_in_m_per_min</source>
        <translation>Speed [m/min]</translation>
    </message>
    <message>
        <source>max_dimensions_constraint_violated</source>
        <translation>Maximal dimensions exceeded</translation>
    </message>
    <message>
        <source>sheet_availability_constraint_violated</source>
        <translation>No sheet available</translation>
    </message>
    <message>
        <source>min_contour_size_constraint_violated</source>
        <translation>Contour smaller than the minimal size</translation>
    </message>
    <message>
        <source>data_consistent_constraint_violated</source>
        <translation>Data inconsistent</translation>
    </message>
    <message>
        <source>data_completeness_constraint_violated</source>
        <translation>Data incomplete</translation>
    </message>
    <message>
        <source>benddie_constraint_violated</source>
        <translation>No suitable bend die</translation>
    </message>
    <message>
        <source>bendthickness_constraint_violated</source>
        <translation>Sheet thickness not bendable</translation>
    </message>
    <message>
        <source>transport_source_constraint_violated</source>
        <translation>Invalid source of transport</translation>
    </message>
    <message>
        <source>user_defined_process_id_constraint_violated</source>
        <translation>Invalid user defined process ID</translation>
    </message>
    <message>
        <source>max_bend_line_net_length_constraint_violated</source>
        <translation>Maximal bend line length exceeded</translation>
    </message>
    <message>
        <source>bend_area_not_overlapping_constraint_violated</source>
        <translation>Bend areas overlap</translation>
    </message>
    <message>
        <source>error_import_defective_part</source>
        <translation>Defective part imported</translation>
    </message>
    <message>
        <source>warning_innercontour_in_bend</source>
        <translation>Inner contour in bend area</translation>
    </message>
    <message>
        <source>warning_multiple_outer_contours</source>
        <translation>Multiple outer contours</translation>
    </message>
    <message>
        <source>error_package_size_too_small</source>
        <translation>Package too small</translation>
    </message>
    <message>
        <source>error_part</source>
        <translation>Error in part</translation>
    </message>
    <message>
        <source>undetected_features</source>
        <translation>Undetected features</translation>
    </message>
    <message>
        <source>error_assembly_too_heavy</source>
        <translation>Assembly too heavy</translation>
    </message>
    <message>
        <source>warning_manufacturing_complications</source>
        <translation>Manufacturing complications possible</translation>
    </message>
    <message>
        <source>error_sheet_too_small</source>
        <translation>Sheet too small</translation>
    </message>
    <message>
        <source>error_information_missing</source>
        <translation>Information missing</translation>
    </message>
    <message>
        <source>error_packaging_input_data_inconsistent</source>
        <translation>Packaging input data inconsistent</translation>
    </message>
    <message>
        <source>tables_inconsistent_title</source>
        <translation>Tables inconsistent</translation>
    </message>
    <message>
        <source>tables_inconsistent_text.</source>
        <translation>The tables are inconsistent.</translation>
    </message>
    <message>
        <source>edit_deburring_parameters</source>
        <translation>Edit deburring parameters</translation>
    </message>
    <message>
        <source>double_sided</source>
        <translation>Double sided</translation>
    </message>
    <message>
        <source>manufacturing_costs</source>
        <translation>Manufacturing costs</translation>
    </message>
    <message>
        <source>selling_price</source>
        <translation>Selling price</translation>
    </message>
    <message>
        <source>piece</source>
        <translation>piece</translation>
    </message>
    <message>
        <source>scale_prices</source>
        <translation>Scale prices</translation>
    </message>
    <message>
        <source>value_invalid</source>
        <translation>Value invalid</translation>
    </message>
    <message>
        <source>expecting_comma_separated_numbers</source>
        <translation>Expecting comma separated numbers</translation>
    </message>
    <message>
        <source>base_scale_values</source>
        <translation>Base scale values</translation>
    </message>
    <message>
        <source>max_sheet_thickness_constraint_violated</source>
        <translation>Maximal sheet thickness exceeded</translation>
    </message>
    <message>
        <source>edit_bottom_usage</source>
        <translation>Flip side</translation>
    </message>
    <message>
        <source>bottom_usage</source>
        <translation>Use flip side</translation>
    </message>
    <message>
        <source>edit_bend_correction</source>
        <translation>Edit bend correction</translation>
    </message>
    <message>
        <source>bend_correction</source>
        <translation>Bend correction</translation>
    </message>
    <message>
        <source>error_invalid_bends</source>
        <translation>Invalid bends</translation>
    </message>
    <message>
        <source>edit_face_color</source>
        <translation>Edit face colour</translation>
    </message>
    <message>
        <source>coating_drawing</source>
        <translation>Coating drawing</translation>
    </message>
    <message>
        <source>erp_export</source>
        <translation>ERP export</translation>
    </message>
    <message>
        <source>erp_export_settings</source>
        <translation>ERP export settings</translation>
    </message>
    <message>
        <source>erp_export_successful</source>
        <translation>ERP export successful</translation>
    </message>
    <message>
        <source>erp_export_failed</source>
        <translation>ERP export failed</translation>
    </message>
    <message>
        <source>edit_threads</source>
        <translation>Edit threads</translation>
    </message>
    <message>
        <source>edit_countersinks</source>
        <translation>Edit countersinks</translation>
    </message>
    <message>
        <source>num_threads</source>
        <translation>No. Threads</translation>
    </message>
    <message>
        <source>num_countersinks</source>
        <translation>No. Countersinks</translation>
    </message>
    <message>
        <source>manufacturing_costs_abbr</source>
        <translation>COP</translation>
    </message>
    <message>
        <source>manufacturing_costs_abbr_per_piece</source>
        <translation>COP / piece</translation>
    </message>
    <message>
        <source>net_selling_price_abbr</source>
        <translation>NSP</translation>
    </message>
    <message>
        <source>net_selling_price_abbr_per_piece</source>
        <translation>NSP / piece</translation>
    </message>
    <message>
        <source>scale_size</source>
        <translation>Scale size</translation>
    </message>
    <message>
        <source>component</source>
        <translation>Component</translation>
    </message>
    <message>
        <source>export_failed</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>graph_not_export_ready</source>
        <translation>The graph is not ready for export</translation>
    </message>
    <message>
        <source>data_validity_constraint_violated</source>
        <translation>Data invalid</translation>
    </message>
    <message>
        <source>materials</source>
        <translation>Materials</translation>
    </message>
    <message>
        <source>area</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>create_article_directory</source>
        <translation>Create article directory</translation>
    </message>
    <message>
        <source>name_elision_mode</source>
        <translation>Name elision mode</translation>
    </message>
    <message>
        <source>name_elision_threshold</source>
        <translation>Name elision threshold</translation>
    </message>
    <message>
        <source>attachments</source>
        <translation>Attachments</translation>
    </message>
    <message>
        <source>edit_sheet_thickness</source>
        <translation>Edit sheet thickness</translation>
    </message>
    <message>
        <source>edit_calculation_settings</source>
        <translation>Edit calculation settings</translation>
    </message>
    <message>
        <source>cost_analysis</source>
        <translation>Cost analysis</translation>
    </message>
    <message>
        <source>bill_of_materials_csv</source>
        <translation>Bill of materials (CSV)</translation>
    </message>
    <message>
        <source>linked_articles</source>
        <translation>Linked articles</translation>
    </message>
    <message>
        <source>merge_compatible_sheet_nodes</source>
        <translation>Merge compatible sheet nodes</translation>
    </message>
    <message>
        <source>show_unassigned_faces</source>
        <translation>Show unassigned faces</translation>
    </message>
    <message>
        <source>force_sheetmetal_part</source>
        <translation>Force sheet metal part</translation>
    </message>
    <message>
        <source>edit_screw_threads</source>
        <translation>Edit screw threads</translation>
    </message>
    <message>
        <source>inner_radius</source>
        <translation>Inner radius</translation>
    </message>
    <message>
        <source>flange_length_x</source>
        <translation>Flange length x</translation>
    </message>
    <message>
        <source>flange_length_y</source>
        <translation>Flange length y</translation>
    </message>
    <message>
        <source>extrusion_depth</source>
        <translation>Extrusion depth</translation>
    </message>
    <message>
        <source>create_l_profile</source>
        <translation>Create L profile</translation>
    </message>
    <message>
        <source>selected_nodes_incompatible</source>
        <translation>The selected nodes are incompatible</translation>
    </message>
    <message>
        <source>no_common_material_gas_combination_found</source>
        <translation>No common combination of material and cutting gas found</translation>
    </message>
    <message>
        <source>edit_material_and_cutting_gas</source>
        <translation>Edit material and cutting gas</translation>
    </message>
    <message>
        <source>max_speed_in_m_per_min</source>
        <translation>Max. speed [m/min]</translation>
    </message>
    <message>
        <source>max_acceleration_in_m_per_s_pow_2</source>
        <translation>Max. acceleration [m/s²]</translation>
    </message>
    <message>
        <source>table_export</source>
        <translation>Table export</translation>
    </message>
    <message>
        <source>tube_id</source>
        <translation>Tube ID</translation>
    </message>
    <message>
        <source>create_tube</source>
        <translation>Create tube</translation>
    </message>
    <message>
        <source>length_inner_contours</source>
        <translation>Length of inner contours</translation>
    </message>
    <message>
        <source>length_outer_contours</source>
        <translation>Length of outer contours</translation>
    </message>
    <message>
        <source>erp_export_name_length_exceeded_title</source>
        <translation>Name too long</translation>
    </message>
    <message>
        <source>erp_export_name_length_exceeded_text</source>
        <translation>A name exceeds the maximal length of the ERP export.</translation>
    </message>
    <message>
        <source>max_length</source>
        <translation>Max. length</translation>
    </message>
    <message>
        <source>shorten_article_names</source>
        <translation>Shorten article names</translation>
    </message>
    <message>
        <source>loaded</source>
        <translation>loaded</translation>
    </message>
    <message>
        <source>generated</source>
        <translation>generated</translation>
    </message>
    <message>
        <source>compressed</source>
        <translation>compressed</translation>
    </message>
    <message>
        <source>nesting_failed</source>
        <translation>Nesting failed</translation>
    </message>
    <message>
        <source>table</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>export_table</source>
        <translation>Export table</translation>
    </message>
    <message>
        <source>export_all_tables</source>
        <translation>Export all tables</translation>
    </message>
    <message>
        <source>edit_automatic_processes</source>
        <translation>Edit automatic processes</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>latest_version</source>
        <translation>Latest version</translation>
    </message>
    <message>
        <source>price</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>currency</source>
        <translation>Currency</translation>
    </message>
    <message>
        <source>excl_surcharges</source>
        <translation>excl. surcharges</translation>
    </message>
    <message>
        <source>incl_surcharges</source>
        <translation>incl. surcharges</translation>
    </message>
    <message>
        <source>type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>nesting_distance</source>
        <translation>Nesting distance</translation>
    </message>
    <message>
        <source>manufacturing_time</source>
        <translation>Manufacturing time</translation>
    </message>
    <message>
        <source>part_number</source>
        <translation>Part number</translation>
    </message>
    <message>
        <source>drawing_number</source>
        <translation>Drawing number</translation>
    </message>
    <message>
        <source>revision_number</source>
        <translation>Revision number</translation>
    </message>
    <message>
        <source>sheet_material_not_available</source>
        <translation>Sheet material not available</translation>
    </message>
    <message>
        <source>charge_weight_in_kg</source>
        <translation>Charge weight [kg]</translation>
    </message>
    <message>
        <source>scrap_in_kg</source>
        <translation>Scrap [kg]</translation>
    </message>
    <message>
        <source>excl_scrap_credit</source>
        <translation>excl. scrap credit</translation>
    </message>
    <message>
        <source>min_contour_area_in_mm_pow_2</source>
        <translation>Min. contour area [mm²]</translation>
    </message>
    <message>
        <source>surcharges</source>
        <translation>Surcharges</translation>
    </message>
    <message>
        <source>process</source>
        <translation>Process</translation>
    </message>
    <message>
        <source>distance</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>ltt_identifer</source>
        <translation>LTT identifier</translation>
    </message>
    <message>
        <source>lst_measure_sheet</source>
        <translation>Measure sheet position?</translation>
    </message>
    <message>
        <source>lst_loading_system</source>
        <translation>Loading system</translation>
    </message>
    <message>
        <source>loading_system_manual</source>
        <translation>Manual without palette changer</translation>
    </message>
    <message>
        <source>loading_system_palette_change</source>
        <translation>Palette changer</translation>
    </message>
    <message>
        <source>loading_system_palette_change_lift_master</source>
        <translation>Palette changer / LiftMaster</translation>
    </message>
    <message>
        <source>loading_system_palette_change_lift_master_sort</source>
        <translation>Palette changer / LiftMaster Sort</translation>
    </message>
    <message>
        <source>loading_system_palette_change_lift_master_sort_pulling_device</source>
        <translation>Palette changer / LiftMaster Sort with pulling device</translation>
    </message>
    <message>
        <source>loading_system_one_palette</source>
        <translation>One palette operation</translation>
    </message>
    <message>
        <source>lst_generation_error_description</source>
        <translation>The LST file could not be generated.</translation>
    </message>
    <message>
        <source>lst_export_error_description</source>
        <translation>The LST file could not be exported.</translation>
    </message>
    <message>
        <source>export_lst</source>
        <translation>Export LST</translation>
    </message>
    <message>
        <source>sheet_price_in_currency_per_kg</source>
        <translation>Sheet price [currency/kg]</translation>
    </message>
    <message>
        <source>profile_not_supported</source>
        <translation>Profile not supported</translation>
    </message>
    <message>
        <source>tube_not_available</source>
        <translation>Tube not available</translation>
    </message>
    <message>
        <source>no_ltt_for_configuration</source>
        <translation>No laser technology table for this configuration</translation>
    </message>
    <message>
        <source>not_for_all_laserpowers</source>
        <translation>Not available for all laser powers</translation>
    </message>
    <message>
        <source>process_not_applicable</source>
        <translation>Process not applicable</translation>
    </message>
    <message>
        <source>alias_name</source>
        <translation>Alias name</translation>
    </message>
    <message>
        <source>profile</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>approx_tube_consumption_per_piece</source>
        <translation>Approx. tube consumption / piece</translation>
    </message>
    <message>
        <source>specification</source>
        <translation>Specification</translation>
    </message>
    <message>
        <source>charge_weight_in_kg_per_piece</source>
        <translation>Charge weight [kg] / piece</translation>
    </message>
    <message>
        <source>scrap_in_kg_per_piece</source>
        <translation>Scrap [kg] / piece</translation>
    </message>
    <message>
        <source>count</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>no_common_parameter_combination_available</source>
        <translation>No common parameter combination available</translation>
    </message>
    <message>
        <source>sub_graphs</source>
        <translation>Sub graphs</translation>
    </message>
    <message>
        <source>bend_deduction</source>
        <translation>Bend deduction</translation>
    </message>
    <message>
        <source>file_adding_error_description_unsupported_version</source>
        <translation>The file's version is not supported.</translation>
    </message>
    <message>
        <source>file_adding_error_description_version_mismatch</source>
        <translation>The file's version does not match.</translation>
    </message>
    <message>
        <source>file_adding_error_description_unsupported_format</source>
        <translation>The file's format is not supported.</translation>
    </message>
    <message>
        <source>file_adding_error_description_inconsistent_documentgraph</source>
        <translation>The file's document graph is inconsistent.</translation>
    </message>
    <message>
        <source>csv_locale</source>
        <translation>CSV locale</translation>
    </message>
    <message>
        <source>bend_line_engraving</source>
        <translation>Bend line engraving</translation>
    </message>
    <message>
        <source>edit_bend_line_engraving_settings</source>
        <translation>Edit bend line engraving settings</translation>
    </message>
    <message>
        <source>upward_bends</source>
        <translation>Upward bends</translation>
    </message>
    <message>
        <source>downward_bends</source>
        <translation>Downward bends</translation>
    </message>
    <message>
        <source>all_bends</source>
        <translation>All bends</translation>
    </message>
    <message>
        <source>distribute_die_bending_setup_time</source>
        <translation>Distribute die bending setup time</translation>
    </message>
    <message>
        <source>bend_flange_too_short</source>
        <translation>Bend flange too short</translation>
    </message>
    <message>
        <source>scale_value_mode</source>
        <translation>Scale value mode</translation>
    </message>
    <message>
        <source>absolute</source>
        <translation>absolute</translation>
    </message>
    <message>
        <source>relative</source>
        <translation>relative</translation>
    </message>
    <message>
        <source>evaporate</source>
        <translation>Evaporate</translation>
    </message>
    <message>
        <source>evaporate_none</source>
        <translation>None</translation>
    </message>
    <message>
        <source>evaporate_early</source>
        <translation>Early</translation>
    </message>
    <message>
        <source>evaporate_before_each_part</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>lst_measuring_corner</source>
        <translation>Measuring corner</translation>
    </message>
    <message>
        <source>lower_left</source>
        <translation>Lower left</translation>
    </message>
    <message>
        <source>lower_right</source>
        <translation>Lower right</translation>
    </message>
    <message>
        <source>upper_left</source>
        <translation>Upper left</translation>
    </message>
    <message>
        <source>upper_right</source>
        <translation>Upper right</translation>
    </message>
    <message>
        <source>lst_sheet_metal_stop</source>
        <translation>Sheet metal stop</translation>
    </message>
    <message>
        <source>engraving_length</source>
        <translation>Engraving length</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>maximal_path</source>
        <translation>Maximal path</translation>
    </message>
    <message>
        <source>maximal_node_incl_manufacturing_time</source>
        <translation>Maximal node incl. manufacturing time</translation>
    </message>
    <message>
        <source>maximal_node_excl_manufacturing_time</source>
        <translation>Maximal node excl. manufacturing time</translation>
    </message>
</context>
</TS>

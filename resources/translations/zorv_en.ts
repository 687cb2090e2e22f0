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
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>zorv::Tables</name>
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
</TS>

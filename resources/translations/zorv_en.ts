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
</TS>

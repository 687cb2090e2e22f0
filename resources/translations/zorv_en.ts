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

// The user tables as the library reads them.
//
// The table in effect is the external one, else the internal one, else the program's
// default; a table that is present but empty stays empty (a shop that cleared a table
// means it). A hook engine lives for one graph edit, and the hooks of that edit read the
// same tables many times (the default bend deductions alone take milliseconds a read), so
// there the rows are read once; the main engine lives as long as the program and always
// reads afresh.

const cachedRows = {};

function inHookEngine() {
    // The hook engine has no graph manipulator: hooks answer through their values.
    return zorv.graphManipulator === undefined;
}

function readRows(type) {
    const tables = zorv.tables;
    const present = tables.isExternalTable(type) || tables.isInternalTable(type);
    return (present ? tables.get(type) : tables.getDefault(type)).content;
}

// The rows of the table in effect of the given table type name ("process", "sheet", ...), as
// one list that every caller in a hook engine shares: for reading only.
export function sharedTableRows(type) {
    if (!inHookEngine()) {
        return readRows(type);
    }
    if (!Object.prototype.hasOwnProperty.call(cachedRows, type)) {
        cachedRows[type] = readRows(type);
    }
    return cachedRows[type];
}

// The same rows as a list of the caller's own, which it may sort or extend (a module that
// wraps a hook and adds a process to the table it answers); the rows themselves are shared.
export function tableRows(type) {
    return sharedTableRows(type).slice();
}

// A warning line of the program's log (the console where the engine has no zorv.util).
export function logWarning(text) {
    if (zorv.util !== undefined) {
        zorv.util.warn(text);
    } else {
        console.warn(text);
    }
}

// Numbers of the tables that describe one physical size compare within this distance in mm.
export const lengthTolerance = 0.001;

export function sameLength(a, b) {
    return Math.abs(a - b) <= lengthTolerance;
}

const cachedSettings = {};

// A number of the setting table ("setting" rows {key, value}), or the fallback. A value that
// is not a finite number of at least 0 (for an integer setting: a whole number above 0 that
// the program's 32-bit integers hold) gives the fallback and one warning.
export function numberSetting(key, fallback, integer) {
    if (inHookEngine() && Object.prototype.hasOwnProperty.call(cachedSettings, key)) {
        return cachedSettings[key];
    }
    const row = tableRows("setting").find(r => r.key === key);
    let value = fallback;
    if (row !== undefined) {
        value = checkedNumber(row.value, fallback, integer, 'setting "' + key + '"');
    }
    if (inHookEngine()) {
        cachedSettings[key] = value;
    }
    return value;
}

// The largest whole number that the program takes as an integer; a larger one would wrap
// around (a time limit would turn negative).
const largestInteger = 2147483647;

// A number given as a number or a text, or the fallback with a warning that names what it is.
export function checkedNumber(raw, fallback, integer, what) {
    const value = typeof raw === "number" ? raw : (typeof raw === "string" && raw.trim() !== "" ? Number(raw) : NaN);
    const valid = isFinite(value) &&
        (integer ? Number.isInteger(value) && value > 0 && value <= largestInteger : value >= 0);
    if (!valid) {
        logWarning(what + ": " + String(raw) + " is no " +
                     (integer ? "whole number from 1 to " + largestInteger : "number of at least 0") + "; " + fallback +
                     " is used");
        return fallback;
    }
    return value;
}

// A module for trying the modes of the program: it reads no file and hands back an object
// built from its arguments, as every script result is handed back to the caller (printed
// as JSON, or sent as the answer of a request). Plain JavaScript, so the same module also
// runs under other JavaScript engines.
export function run(name = "bracket", thickness = 2) {
    const width = 120;
    const height = 80;
    return {
        part: name,
        thickness: thickness,
        area: width * height,
        bends: 2,
    };
}

// A small report on one sheet-metal part: the kind of object a script hands back to its
// caller. Plain JavaScript, so the same module also runs under other JavaScript engines.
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

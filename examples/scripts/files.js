// examples/scripts/files.js: the arguments of the examples, and the files they read and
// write. A module function gets its arguments in two ways: a request to the request server
// hands its "args" to the function as the function's own arguments, and a one-shot run (-m)
// calls the function without arguments, its values being the command line's positional
// arguments (zorv.sharedData.positionalArguments()). The functions of zorv.io.fs throw
// nothing when they fail: readFile answers undefined, writeFile and mkpath false, and the
// log names the cause. These functions make a failure the script's error.
const fs = zorv.io.fs;

// The arguments of a module function in either mode: those it was called with, else the
// positional arguments of the command line. Relative paths among them are taken from the
// program's working folder, for a request the server's.
export function argumentsOf(given) {
    return given.length > 0 ? Array.from(given) : zorv.sharedData.positionalArguments();
}

// A path that the caller must give: the module's arguments name it, in either mode.
function givenPath(path, what) {
    if (typeof path !== "string" || path === "") {
        throw new Error("No " + what + " given: it is an argument of the module (a positional argument of the " +
                        "command line, or one of the \"args\" of a request)");
    }
    return path;
}

// The bytes of a file.
export function readBytes(file) {
    const bytes = fs.readFile(givenPath(file, "file to read"));
    if (bytes === undefined) {
        throw new Error("Cannot read " + file + " (the log says why)");
    }
    return bytes;
}

// A folder for the results, made when missing: write(name, data) writes one file into it
// and adds its name to written.
export function outputFolder(folder) {
    if (!fs.mkpath(givenPath(folder, "folder for the files"))) {
        throw new Error("Cannot make the folder " + folder + " (the log says why)");
    }
    const written = [];
    const write = (name, data) => {
        if (!fs.writeFile(folder + "/" + name, data)) {
            throw new Error("Cannot write " + folder + "/" + name + " (the log says why)");
        }
        written.push(name);
    };
    return {write: write, written: written};
}

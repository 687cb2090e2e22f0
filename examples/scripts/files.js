// examples/scripts/files.js: files read and written by the examples. The functions of
// zorv.io.fs throw nothing when they fail: readFile answers undefined, writeFile and mkpath
// false, and the log names the cause. These functions make a failure the script's error.
const fs = zorv.io.fs;

// The bytes of a file.
export function readBytes(file) {
    const bytes = fs.readFile(file);
    if (bytes === undefined) {
        throw new Error("Cannot read " + file + " (the log says why)");
    }
    return bytes;
}

// A folder for the results, made when missing: write(name, data) writes one file into it
// and adds its name to written.
export function outputFolder(folder) {
    if (!fs.mkpath(folder)) {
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

// Functions of the script environment tests, run one at a time through the program.

export function writeSettings() {
    zorv.io.settings.write("Export/Last_Folder", "/home/user/exports");
    zorv.io.settings.write("Count", 5);
}

export function readSettings() {
    return [zorv.io.settings.read("export/last_folder"), zorv.io.settings.read("COUNT"),
            zorv.io.settings.read("never") === undefined];
}

// Each script argument [key, unit, count] writes unit repeated count times under key, in
// order; the result holds the error of each write ("" when it was taken).
export function writeSizedSettings() {
    return zorv.sharedData.scriptArgs().map(arg => {
        const [key, unit, count] = JSON.parse(arg);
        try {
            zorv.io.settings.write(key, unit.repeat(count));
            return "";
        } catch (e) {
            return e.message;
        }
    });
}

// The text under each key of the script arguments: its length and first character, or null.
export function readSettingShapes() {
    return zorv.sharedData.scriptArgs().map(key => {
        const value = zorv.io.settings.read(key);
        return value === undefined ? null : [value.length, value[0]];
    });
}

export function commandLine() {
    return {locale: zorv.locale.system(), positional: zorv.sharedData.positionalArguments(),
            scriptArgs: zorv.sharedData.scriptArgs()};
}

// The real SQL Server driver towards a port where nothing listens.
export function closedServer() {
    return zorv.io.sql.connect({databaseType: "mssql", name: "closed", hostName: "127.0.0.1", port: 1,
                                databaseName: "shop", userName: "sa", password: "Pa55-not-for-logs"});
}

// Imports a STEP part, measures it, sends its name and volume as JSON to a server and stores
// them in a database; the first script argument holds {url, database, name, step}. The
// values are bound to the statement, never pasted into its text.
export function sendAndStore() {
    const a = JSON.parse(zorv.sharedData.scriptArgs()[0]);
    const added = zorv.graphManipulator.add([{type: "assembly",
                                              content: {data: zorv.io.fs.readFile(a.step), id: a.step}}])[0];
    const volume = zorv.geo.util.volume(zorv.node.inputAssembly(added.vertices[0]));
    const reply = zorv.io.net.http.post(a.url, "application/json", JSON.stringify({name: a.name, volume: volume}));
    const connected = zorv.io.sql.connect({databaseType: "mssql", name: "results", hostName: "localhost",
                                           port: 1433, databaseName: a.database, userName: "", password: ""});
    zorv.io.sql.execQuery("results", "CREATE TABLE IF NOT EXISTS parts (name TEXT, volume REAL)");
    const stored = zorv.io.sql.execBoundQuery("results", "INSERT INTO parts (name, volume) VALUES (?, ?)",
                                              [a.name, volume]);
    return {errorCode: reply.errorCode, connected: connected, stored: stored !== undefined, imported: added.status,
            volume: volume};
}

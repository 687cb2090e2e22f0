// Functions of the script environment tests, run one at a time through the program.

export function writeSettings() {
    zorv.io.settings.write("Export/Last_Folder", "/home/user/exports");
    zorv.io.settings.write("Count", 5);
}

export function readSettings() {
    return [zorv.io.settings.read("export/last_folder"), zorv.io.settings.read("COUNT"),
            zorv.io.settings.read("never") === undefined];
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

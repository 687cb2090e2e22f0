// Configuration of the command-line program, run once after the user tables are loaded
// and before the shell, the one-shot run or the request server starts.
export function run() {
    return true;
}

// The Node peer of the request server benchmark: answers a POST of
// {"modulePath", "functionName", "args"} with the JSON of the module function's result,
// in the same shape as the program's answer. Usage:
//   node nodeserver.mjs PORT MODULE.mjs close|keep-alive
// "close" answers with "Connection: close" and ends each connection after its answer.
import http from 'node:http';
import { pathToFileURL } from 'node:url';

const [port, modulePath, mode] = process.argv.slice(2);
const module = await import(pathToFileURL(modulePath).href);
const closeEach = mode === 'close';

const server = http.createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
        let answer;
        let status = 200;
        try {
            const call = JSON.parse(Buffer.concat(chunks).toString('utf8'));
            const result = module[call.functionName](...(Array.isArray(call.args) ? call.args : []));
            answer = JSON.stringify({ error: '', return: result, runId: 'serverRequest', type: 'Success' });
        } catch (error) {
            status = 400;
            answer = '';
        }
        const headers = { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(answer) };
        if (closeEach) {
            headers.Connection = 'close';
        }
        response.writeHead(status, headers);
        response.end(answer);
    });
});
server.listen(Number(port), '127.0.0.1');

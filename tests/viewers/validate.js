// Validates glTF files with the Khronos validator: one JSON line per file with the
// numbers of errors and warnings and the text of every message.
// Usage: node validate.js FILE...
'use strict';
const fs = require('fs');
const validator = require('gltf-validator');

const severities = ['error', 'warning', 'info', 'hint'];

async function main(files) {
    for (const file of files) {
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {maxIssues: 200});
        const issues = report.issues;
        console.log(JSON.stringify({
            file,
            errors: issues.numErrors,
            warnings: issues.numWarnings,
            messages: issues.messages.map(m => `${severities[m.severity]} ${m.code} ${m.pointer || ''}: ${m.message}`),
        }));
    }
}

main(process.argv.slice(2)).catch(error => {
    console.error(error);
    process.exit(2);
});

// The 3-D packing peer of packing_bench: binpackingjs's pack3D on one instance, boxes kept
// in their orientation (WHD only) and as many bins offered as there are boxes.
// Usage: node packingpeer.mjs MODULE_DIR INSTANCE ANSWER ROUNDS
// The instance is the bench's JSON ({"bin", "boxes", "maxWeight"}); the answer holds the
// fastest round in seconds, the bins used, the boxes left unpacked and the peak resident
// memory in KiB, one a line, then the packing as {"bins": [[[index, x, y, z], ...], ...]}.
import { readFileSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [moduleDir, inputPath, answerPath, roundsText] = process.argv.slice(2);
const { pack3D } = await import(pathToFileURL(`${moduleDir}/binpackingjs/dist/esm/3d/index.js`).href);
const instance = JSON.parse(readFileSync(inputPath, 'utf8'));
const [x0, y0, z0, x1, y1, z1] = instance.bin;
const maxWeight = instance.maxWeight > 0 ? instance.maxWeight : Number.MAX_SAFE_INTEGER;
const bins = instance.boxes.map((_, k) => ({ name: `bin${k}`, width: x1 - x0, height: y1 - y0, depth: z1 - z0, maxWeight }));
const items = instance.boxes.map((b, k) => ({
  name: String(k), width: b[3] - b[0], height: b[4] - b[1], depth: b[5] - b[2],
  weight: instance.maxWeight > 0 ? b[6] : 0, allowedRotations: [0],
}));

let best = Infinity;
let result;
for (let round = 0; round < Number(roundsText); ++round) {
  const start = process.hrtime.bigint();
  result = pack3D({ bins, items });
  best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
}
const used = result.packedBins.filter((b) => b.items.length > 0);
const packing = used.map((b) => b.items.map((it) => [Number(it.name), ...it.position]));
writeFileSync(answerPath, [best, used.length, result.unfitItems.length, process.resourceUsage().maxRSS,
  JSON.stringify({ bins: packing })].join('\n') + '\n');

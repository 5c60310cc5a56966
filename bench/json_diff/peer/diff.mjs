// Peer measurement: load both documents whole (JSON, or NDJSON as an array of records) and
// diff them with jsondiffpatch, pairing array elements by "id". Prints "key=value" lines.
//   node diff.mjs LEFT RIGHT
import { readFileSync } from 'node:fs';
import { create } from 'jsondiffpatch';

const [leftPath, rightPath] = process.argv.slice(2);
const load = (path) => {
  const text = readFileSync(path, 'utf8');
  if (!path.endsWith('.ndjson')) return JSON.parse(text);
  return text.split('\n').filter((line) => line.trim() !== '').map((line) => JSON.parse(line));
};
const start = performance.now();
const left = load(leftPath);
const right = load(rightPath);
const differ = create({ objectHash: (item, index) => (item && item.id !== undefined ? String(item.id) : `$$index:${index}`) });
const delta = differ.diff(left, right);
const elapsed = performance.now() - start;
console.log(`peerMs=${elapsed.toFixed(1)}`);
console.log(`peerDeltaEntries=${delta ? Object.keys(delta).length : 0}`);
console.log(`peerPeakRss=${process.resourceUsage().maxRSS * 1024}`);

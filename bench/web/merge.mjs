// The merge page on a 50,000-line file with 200 conflicts, in the real window: the time
// from navigation to a merge ready to work on (target under 2 s) and one F7 step drawn
// (target under 50 ms), beside the text page opening LOCAL against REMOTE in the same run.
//   node merge.mjs ZENTREL WORK_FOLDER [lines] [conflicts]
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { startZentrel } from '../../tests/e2e/harness.mjs';

const [binary, work, linesText, conflictsText] = process.argv.slice(2);
const lineCount = Number(linesText ?? 50_000);
const conflictCount = Number(conflictsText ?? 200);
process.env.ZENTREL_BINARY = path.resolve(binary);
const web = path.join(path.dirname(path.resolve(binary)), 'web');

// Conflicts spread evenly; between them each side changes lines of its own.
const spacing = Math.floor(lineCount / conflictCount);
const base = [];
const local = [];
const remote = [];
for (let line = 0; line < lineCount; line += 1) {
  const text = `    value_${line} = compute(${line}, "row ${line}");`;
  base.push(text);
  const offset = line % spacing;
  local.push(offset === 10 ? `${text} // local` : offset === 50 ? `${text} // local only` : text);
  remote.push(offset === 10 ? `${text} // remote` : offset === 90 ? `${text} // remote only` : text);
}
const files = Object.fromEntries(['base', 'local', 'remote'].map((name) => [name, path.join(work, `${name}.txt`)]));
writeFileSync(files.base, base.join('\n') + '\n');
writeFileSync(files.local, local.join('\n') + '\n');
writeFileSync(files.remote, remote.join('\n') + '\n');

// F7 pressed 40 times, each timed until the frame after it was drawn.
function stepTimes(driver) {
  return driver.executeAsyncScript((done) => {
    const times = [];
    const next = () => {
      if (times.length === 40) return done(times);
      const start = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'F7', bubbles: true, cancelable: true }));
      requestAnimationFrame(() => setTimeout(() => {
        times.push(performance.now() - start);
        next();
      }, 0));
    };
    next();
  });
}

function median(times) {
  const sorted = [...times].sort((left, right) => left - right);
  return { median: sorted[Math.floor(sorted.length / 2)], worst: sorted[sorted.length - 1] };
}

async function measureMerge() {
  const app = await startZentrel({ args: ['--web-dir', web, '--merge', files.base, files.local, files.remote, '--output', path.join(work, 'merged.txt')] });
  try {
    const { driver } = app;
    const ready = await driver.executeAsyncScript((done) => {
      const poll = () => {
        const mark = performance.getEntriesByName('merge-ready')[0];
        const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? 0;
        if (mark) done({ ms: mark.startTime, read: at('merge-files-read'), computed: at('merge-computed'), open: Number(document.body.dataset.openConflicts) });
        else setTimeout(poll, 20);
      };
      poll();
    });
    const steps = await stepTimes(driver);
    return { ready, steps };
  } finally {
    await app.close();
  }
}

async function measureText() {
  const app = await startZentrel({ args: ['--web-dir', web, '--left', files.local, '--right', files.remote] });
  try {
    const ms = await app.driver.executeAsyncScript((done) => {
      const poll = () => {
        if (document.querySelector('.diff-area')?.dataset.changes) done(performance.now());
        else setTimeout(poll, 20);
      };
      poll();
    });
    return { ms, steps: await stepTimes(app.driver) };
  } finally {
    await app.close();
  }
}

const merge = await measureMerge();
const text = await measureText();
const mergeStep = median(merge.steps);
const textStep = median(text.steps);
console.log(`merge page, ${lineCount} lines, ${merge.ready.open} conflicts`);
console.log(`  open until ready:     ${merge.ready.ms.toFixed(0)} ms (target < 2000 ms): files read at ${merge.ready.read.toFixed(0)}, merged at ${merge.ready.computed.toFixed(0)}`);
console.log(`  text page, LOCAL against REMOTE: ${text.ms.toFixed(0)} ms  ratio merge/text ${(merge.ready.ms / Math.max(text.ms, 1)).toFixed(2)}`);
console.log(`  F7 step drawn:        median ${mergeStep.median.toFixed(1)} ms, worst ${mergeStep.worst.toFixed(1)} ms of ${merge.steps.length} (target < 50 ms)`);
console.log(`  text page F7 step:    median ${textStep.median.toFixed(1)} ms, worst ${textStep.worst.toFixed(1)} ms  ratio merge/text ${(mergeStep.median / Math.max(textStep.median, 1)).toFixed(2)}`);

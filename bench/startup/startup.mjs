// Start-up of the zentrel window against a bare WebKitGTK window, both started the same
// way in the same run: spawned with the same environment on one private X server (Xvfb,
// software rendering), timed from the spawn to the probe's lines on standard error (the
// first frame painted with the page's content, and the first reply handed to the page).
// The two alternate, after one warm-up start each; medians are compared.
//   node startup.mjs ZENTREL BARE_WINDOW [--rounds N] [-- zentrel options...]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

const kTarget = 1.3;
const kMarkers = ['first-frame', 'first-reply'];

const [zentrel, bare, ...rest] = process.argv.slice(2);
let rounds = 10;
let zentrelArgs = [];
for (let index = 0; index < rest.length; index++) {
  if (rest[index] === '--rounds') rounds = Number(rest[++index]);
  else if (rest[index] === '--') {
    zentrelArgs = rest.slice(index + 1);
    break;
  }
}
if (!zentrel || !bare || !(rounds > 0)) {
  console.error('usage: node startup.mjs ZENTREL BARE_WINDOW [--rounds N] [-- zentrel options...]');
  process.exit(2);
}

const work = mkdtempSync(path.join(os.tmpdir(), 'zt-bench-startup-'));

function startXvfb() {
  return new Promise((resolve, reject) => {
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x820x24', '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let number = '';
    child.on('error', reject);
    child.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) resolve({ child, display: `:${number.trim()}` });
    });
  });
}

// Each peer keeps its own home across its runs, as a user's would be: every start after
// the first finds its caches and storage.
function environmentFor(name, display) {
  const home = path.join(work, name);
  const environment = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    ZENTREL_STARTUP_PROBE: '1',
  };
  delete environment.WAYLAND_DISPLAY;
  return environment;
}

// One start: milliseconds from the spawn to each marker, then the process is stopped.
function startOnce(program, args, environment) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const child = spawn(program, args, { env: environment, stdio: ['ignore', 'ignore', 'pipe'] });
    const exited = new Promise((done) => child.once('exit', done));
    const times = {};
    let pending = '';
    let log = '';
    let finished = false;
    const finish = async (error) => {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await exited;
      if (error) reject(error);
      else resolve(times);
    };
    const timer = setTimeout(() => finish(new Error(`${path.basename(program)} did not report within 60 s:\n${log}`)), 60000);
    child.on('error', (error) => finish(error));
    exited.then(() => finish(new Error(`${path.basename(program)} ended before reporting:\n${log}`)));
    child.stderr.on('data', (chunk) => {
      const now = performance.now();
      log += chunk;
      pending += chunk;
      const lines = pending.split('\n');
      pending = lines.pop();
      for (const line of lines) {
        const match = /^zentrel-startup (\S+)/.exec(line);
        if (match && kMarkers.includes(match[1]) && times[match[1]] === undefined) times[match[1]] = now - started;
      }
      if (kMarkers.every((marker) => times[marker] !== undefined)) finish();
    });
  });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const xvfb = await startXvfb();
try {
  const peers = [
    { name: 'zentrel', program: zentrel, args: zentrelArgs, runs: [] },
    { name: 'bare WebKitGTK', program: bare, args: [], runs: [] },
  ];
  for (const peer of peers) peer.environment = environmentFor(peer.name.replace(/\W+/g, '_'), xvfb.display);
  for (let round = 0; round <= rounds; round++) {
    // Alternating which goes first spreads any drift of the machine over both.
    const order = round % 2 ? [...peers].reverse() : peers;
    for (const peer of order) {
      const times = await startOnce(peer.program, peer.args, peer.environment);
      if (round > 0) peer.runs.push(times);
      // Let the web processes of the stopped one go before the next start.
      await sleep(300);
    }
  }

  console.log(`start-up under Xvfb, median of ${rounds} starts after one warm-up (ms)`);
  console.log(`${''.padEnd(24)}${'zentrel'.padStart(10)}${'bare'.padStart(10)}${'ratio'.padStart(8)}`);
  let meets = true;
  for (const marker of kMarkers) {
    const [ours, theirs] = peers.map((peer) => median(peer.runs.map((run) => run[marker])));
    const ratio = ours / theirs;
    meets &&= ratio <= kTarget;
    const label = marker === 'first-frame' ? 'first painted frame' : 'first reply';
    console.log(`${label.padEnd(24)}${ours.toFixed(0).padStart(10)}${theirs.toFixed(0).padStart(10)}${ratio.toFixed(2).padStart(8)}`);
  }
  console.log(`target: zentrel within ${kTarget}x of the bare window: ${meets ? 'met' : 'NOT met'}`);
} finally {
  xvfb.child.kill();
  rmSync(work, { recursive: true, force: true });
}

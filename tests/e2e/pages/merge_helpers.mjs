// The merge window under test started through a small shell wrapper, so that its exit
// status (what version control reads) can be checked after the window closed.
import { chmodSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { sleep, zentrelBinary } from '../harness.mjs';
import { fixtureFolder } from './page_helpers.mjs';

/** Writes BASE, LOCAL and REMOTE into a fresh folder: b → L / R is the one conflict, the first and last lines merge by themselves. */
export function mergeFixture(prefix) {
  const folder = fixtureFolder(prefix);
  const files = {
    base: path.join(folder, 'base.txt'),
    local: path.join(folder, 'local.txt'),
    remote: path.join(folder, 'remote.txt'),
    merged: path.join(folder, 'merged.txt'),
  };
  writeFileSync(files.base, 'one\ntwo\nthree\nfour\nfive\n');
  writeFileSync(files.local, 'ONE\ntwo\nthree local\nfour\nfive\n');
  writeFileSync(files.remote, 'one\ntwo\nthree remote\nfour\nFIVE\n');
  writeFileSync(files.merged, 'untouched\n');
  return { folder, files };
}

/** Points the harness at a wrapper that records the window's exit status; returns a reader of it. */
export function recordExitStatus(folder) {
  const statusFile = path.join(folder, 'exit-status');
  const wrapper = path.join(folder, 'zentrel-wrapper');
  writeFileSync(wrapper, `#!/bin/sh\n'${zentrelBinary()}' "$@"\necho $? > '${statusFile}'\n`);
  chmodSync(wrapper, 0o755);
  process.env.ZENTREL_BINARY = wrapper;
  return async () => {
    const deadline = Date.now() + 30000;
    while (!existsSync(statusFile) && Date.now() < deadline) await sleep(100);
    return existsSync(statusFile) ? Number(readFileSync(statusFile, 'utf8').trim()) : null;
  };
}

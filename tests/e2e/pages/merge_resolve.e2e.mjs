// A three-way merge in the real window, as git mergetool starts it: the one conflict is
// resolved with "take remote", undone and redone, the result saved; MERGED then holds both
// sides' automatic changes and the remote line, and the window exits 0 when closed.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { runE2e, sleep } from '../harness.mjs';
import { click, waitInPage, webFolder, windowManager } from './page_helpers.mjs';
import { mergeFixture, recordExitStatus } from './merge_helpers.mjs';

const { folder, files } = mergeFixture('zentrel-merge-e2e-');
const web = webFolder();
const exitStatus = recordExitStatus(folder);
const openConflicts = (driver, count, what) => waitInPage(driver, (expected) => document.body.dataset.openConflicts === expected, what, 60000, String(count));

await runE2e('merge page: a conflict resolved, saved, exit status 0', { args: ['--web-dir', web, files.base, files.local, files.remote, '-o', files.merged] }, async ({ driver, display }) => {
  const wm = windowManager(display);
  await openConflicts(driver, 1, 'the merge with its one conflict');
  await click(driver, '#take-remote');
  await openConflicts(driver, 0, 'the conflict taken from remote');
  await click(driver, '#merge-undo');
  await openConflicts(driver, 1, 'the conflict open again after undo');
  await click(driver, '#merge-redo');
  await openConflicts(driver, 0, 'the resolution redone');
  assert.equal(readFileSync(files.merged, 'utf8'), 'untouched\n', 'nothing is written before Save');
  await click(driver, '#merge-save');
  await waitInPage(driver, () => /Saved/.test(document.querySelector('.status-bar [data-segment="unsaved"]')?.textContent ?? ''), 'the result saved');
  assert.equal(readFileSync(files.merged, 'utf8'), 'ONE\ntwo\nthree remote\nfour\nFIVE\n');

  wm.close('Zentrel');
  const deadline = Date.now() + 30000;
  while (wm.exists('Zentrel') && Date.now() < deadline) await sleep(100);
  assert.equal(wm.exists('Zentrel'), false, 'a finished merge closes without asking');
  assert.equal(await exitStatus(), 0);
});

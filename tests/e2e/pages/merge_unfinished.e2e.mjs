// Closing a merge window with its conflict left, in the real window: the page asks first,
// Cancel keeps it, "Close unfinished" closes it; MERGED keeps its old text and the exit
// status is 1, so git does not take the merge for done.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { runE2e, sleep } from '../harness.mjs';
import { click, waitInPage, webFolder, windowManager } from './page_helpers.mjs';
import { mergeFixture, recordExitStatus } from './merge_helpers.mjs';

const { folder, files } = mergeFixture('zentrel-merge-unfinished-e2e-');
const web = webFolder();
const exitStatus = recordExitStatus(folder);
const dialogText = (driver) => waitInPage(driver, () => document.querySelector('dialog[open]')?.textContent ?? null, 'the page asking before closing');

await runE2e('merge page: closing with a conflict left asks, writes nothing, exit status 1', { args: ['--web-dir', web, '--merge', files.base, files.local, files.remote, '--output', files.merged] }, async ({ driver, display }) => {
  const wm = windowManager(display);
  await waitInPage(driver, () => document.body.dataset.openConflicts === '1', 'the merge with its one conflict');
  wm.close('Zentrel');
  assert.match(await dialogText(driver), /not saved/);
  await click(driver, '#leave-cancel');
  await sleep(500);
  assert.ok(wm.exists('Zentrel'), 'Cancel keeps the window');

  wm.close('Zentrel');
  await dialogText(driver);
  await click(driver, '#leave-discard').catch(() => {});
  const deadline = Date.now() + 30000;
  while (wm.exists('Zentrel') && Date.now() < deadline) await sleep(100);
  assert.equal(wm.exists('Zentrel'), false, 'the window closes unfinished');
  assert.equal(await exitStatus(), 1);
  assert.equal(readFileSync(files.merged, 'utf8'), 'untouched\n');
});

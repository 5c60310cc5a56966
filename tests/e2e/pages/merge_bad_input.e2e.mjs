// A merge that cannot start, in the real window: a binary REMOTE and a missing BASE are
// named with their reasons, no merge is shown, MERGED is left alone and the exit status is 1.
import assert from 'node:assert/strict';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { runE2e, sleep } from '../harness.mjs';
import { waitInPage, webFolder, windowManager } from './page_helpers.mjs';
import { mergeFixture, recordExitStatus } from './merge_helpers.mjs';

const { folder, files } = mergeFixture('zentrel-merge-bad-e2e-');
writeFileSync(files.remote, Buffer.from([0x50, 0x4b, 0x00, 0x03, 0x0a]));
rmSync(files.base);
const web = webFolder();
const exitStatus = recordExitStatus(folder);

await runE2e('merge page: unmergeable inputs are named, nothing is written', { args: ['--web-dir', web, '--merge', files.base, files.local, files.remote, '--output', files.merged] }, async ({ driver, display }) => {
  const wm = windowManager(display);
  const text = await waitInPage(driver, () => document.querySelector('.empty')?.textContent ?? null, 'the reasons the merge cannot start');
  assert.match(text, /cannot be merged/);
  assert.match(text, /BASE .*base\.txt: The file does not exist/);
  assert.match(text, /REMOTE .*remote\.txt: It is a binary file/);
  assert.doesNotMatch(text, /LOCAL/);
  assert.equal(await driver.executeScript(() => document.querySelector('.merge-panes') === null), true);

  wm.close('Zentrel');
  const deadline = Date.now() + 30000;
  while (wm.exists('Zentrel') && Date.now() < deadline) await sleep(100);
  assert.equal(await exitStatus(), 1);
  assert.equal(readFileSync(files.merged, 'utf8'), 'untouched\n');
});

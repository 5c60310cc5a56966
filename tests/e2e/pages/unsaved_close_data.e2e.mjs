// The data page in the real window: a value copied to the right and not saved yet; the
// window's close button asks first, and "Don't save" closes the window with the file as
// it was on disk.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { runE2e, sleep } from '../harness.mjs';
import { fixtureFolder, pressChord, pressKeys, waitForBanner, waitInPage, webFolder, windowManager } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-close-data-e2e-');
const left = path.join(folder, 'config_v1.json');
const right = path.join(folder, 'config_v2.json');
const rightText = '{"city": "Bremen", "port": 80}\n';
writeFileSync(left, '{"city": "Hamburg", "port": 80}\n');
writeFileSync(right, rightText);

await runE2e('data page: closing the window with a copy not saved asks first', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver, display }) => {
  const wm = windowManager(display);
  await waitInPage(driver, () => !!document.querySelector('.tree-row[data-id="$.city"]'), 'the outline');
  await driver.executeScript(() => document.querySelector('.outline').focus());
  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => document.querySelector('.tree-row[aria-selected="true"]')?.dataset.id === '$.city', 'the difference');
  await pressChord(driver, Key.ALT, Key.ARROW_RIGHT);
  await waitForBanner(driver, 'ok', 'Copied to the right');

  wm.close('Zentrel');
  const asked = await waitInPage(driver, () => document.querySelector('dialog[open]')?.textContent ?? null, 'the page asking');
  assert.match(asked, /The right side has unsaved changes/);
  // The window may go while the click is still being answered.
  await driver.findElement(By.css('#leave-discard')).click().catch(() => {});
  const deadline = Date.now() + 30000;
  while (wm.exists('Zentrel') && Date.now() < deadline) await sleep(100);
  assert.equal(wm.exists('Zentrel'), false, "the window closes after Don't save");
  assert.equal(readFileSync(right, 'utf8'), rightText);
});

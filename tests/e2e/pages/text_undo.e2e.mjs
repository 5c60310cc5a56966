// Undo after a copy made with the keyboard, in the real window: the cursor stays in the
// left editor while F7 and Alt+Right copy a change to the right; Ctrl+Z there, Ctrl+Z with
// the focus outside both editors, and the Undo button all take back the right side's
// change, and redo brings it back.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, pressChord, pressKeys, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-undo-e2e-');
const left = path.join(folder, 'notes_v1.txt');
const right = path.join(folder, 'notes_v2.txt');
writeFileSync(left, 'alpha\nbeta\ngamma\n');
writeFileSync(right, 'alpha\nBETA\ngamma\n');

const rightText = (driver) => driver.executeScript(() => [...document.querySelectorAll('.cm-merge-b .cm-line')].map((line) => line.textContent).join('|'));
async function waitRight(driver, expected, what) {
  await waitInPage(driver, (expected) => [...document.querySelectorAll('.cm-merge-b .cm-line')].map((line) => line.textContent).join('|') === expected, what, undefined, expected);
}

await runE2e('text page: undo and redo follow the side a keyboard copy changed', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => document.querySelector('.diff-area')?.dataset.changes === '1', 'one change');
  await driver.findElement(By.css('.cm-merge-a .cm-content')).click();
  await pressKeys(driver, Key.F7);
  await pressChord(driver, Key.ALT, Key.ARROW_RIGHT);
  await waitRight(driver, 'alpha|beta|gamma|', 'the change copied to the right');
  assert.equal(await driver.executeScript(() => document.querySelector('#undo').disabled), false, 'Undo is offered after the copy');
  assert.ok(await driver.executeScript(() => document.activeElement.closest('.cm-merge-a') !== null), 'the focus stayed in the left editor');

  await pressChord(driver, Key.CONTROL, 'z');
  await waitRight(driver, 'alpha|BETA|gamma|', 'Ctrl+Z in the left editor undoing the right side');
  assert.equal(await driver.executeScript(() => document.querySelector('.cm-merge-a .cm-content').textContent), 'alphabetagamma', 'the left side is untouched');
  await pressChord(driver, Key.CONTROL, 'y');
  await waitRight(driver, 'alpha|beta|gamma|', 'Ctrl+Y redoing the copy');

  // The focus outside both editors: the page's own keys act the same way.
  await driver.executeScript(() => document.activeElement.blur());
  await pressChord(driver, Key.CONTROL, 'z');
  await waitRight(driver, 'alpha|BETA|gamma|', 'Ctrl+Z outside the editors');
  await click(driver, '#redo');
  await waitRight(driver, 'alpha|beta|gamma|', 'the Redo button');
  await click(driver, '#undo');
  await waitRight(driver, 'alpha|BETA|gamma|', 'the Undo button');
  await waitInPage(driver, () => document.querySelector('#undo').disabled, 'nothing more to undo');
  assert.equal(await rightText(driver), 'alpha|BETA|gamma|');
});

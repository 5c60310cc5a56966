// Counters and banners of the data page follow what they describe, in the real window:
// after a copy the place "Difference 1 of 3" is not shown against two differences left,
// a save takes away the "Not saved yet" banner, and its own confirmation closes by itself.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, pressChord, pressKeys, textOf, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-counters-e2e-');
const left = path.join(folder, 'stock_v1.json');
const right = path.join(folder, 'stock_v2.json');
writeFileSync(left, '{"a": 1, "b": 2, "c": 3}\n');
writeFileSync(right, '{"a": 10, "b": 20, "c": 30}\n');

const segment = (driver, name) => textOf(driver, `.status-bar [data-segment="${name}"]`);

await runE2e('data page: counters and banners after copy and save', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => !!document.querySelector('.tree-row[data-id="$.a"]'), 'the outline');
  await driver.executeScript(() => document.querySelector('.outline').focus());
  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => /Difference 1 of 3/.test(document.querySelector('.status-bar [data-segment="current"]')?.textContent ?? ''), 'the first of three');
  await pressChord(driver, Key.ALT, Key.ARROW_RIGHT);
  await waitForBanner(driver, 'ok', 'Not saved yet');
  await waitInPage(driver, () => /^2 differences/.test(document.querySelector('.status-bar [data-segment="counts"]')?.textContent ?? ''), 'two differences left');
  assert.doesNotMatch((await segment(driver, 'current')) ?? '', /of 3/, 'no place among differences that are gone');
  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => /Difference \d of 2/.test(document.querySelector('.status-bar [data-segment="current"]')?.textContent ?? ''), 'stepping counts the differences left');

  await click(driver, '#save-b');
  await click(driver, '#confirm-ok');
  await waitForBanner(driver, 'ok', 'Saved stock_v2.json');
  assert.equal(await driver.executeScript(() => !!document.querySelector('.banner[data-key="copied"]')), false, 'the "Not saved yet" banner went with the save');
  await waitInPage(driver, () => !document.querySelector('.banner[data-key="saved"]'), 'the save confirmation to close by itself', 30000);
});

// The data page on a JSON pair in the real window: open with the launch files, step through
// the differences, both values of a row, copy to the right, undo and redo, save with backup.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, pressChord, pressKeys, screenshot, textOf, waitForBanner, waitForSelector, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-data-e2e-');
const left = path.join(folder, 'left.json');
const right = path.join(folder, 'right.json');
const rightText = '{\n  "name": "right",\n  "port": 80,\n  "list": [1, 2, 4],\n  "extra": {"deep": true}\n}\n';
writeFileSync(left, '{\n  "name": "left",\n  "port": 80,\n  "list": [1, 2, 3],\n  "gone": null\n}\n');
writeFileSync(right, rightText);

const row = (id) => `.tree-row[data-id="${id}"]`;
const present = (driver, id) => driver.executeScript((selector) => !!document.querySelector(selector), row(id));

await runE2e('data page from open through stepping, copy, undo and save', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('data.html'), 'the data page');
  await waitForSelector(driver, row('$.name'));
  assert.equal(await present(driver, '$.port'), false, 'equal members are hidden with "only differences"');
  // Objects and arrays show their first members, not only a count.
  assert.equal(await textOf(driver, `${row('$.list')} .cell.value.left`), '[1, 2, 3]');
  assert.equal(await textOf(driver, `${row('$.list')} .cell.value.right`), '[1, 2, 4]');
  assert.equal(await textOf(driver, `${row('$.extra')} .cell.value.right`), '{deep: true}');
  assert.match(await textOf(driver, '.top-bar [data-side="left"]'), /left\.json/);
  // The launch files move into the address, so a reload compares the same files.
  const query = Object.fromEntries(new URL(await driver.getCurrentUrl()).searchParams);
  assert.equal(query.left, left);
  assert.equal(query.right, right);
  assert.match(await textOf(driver, '.status-bar [data-segment="counts"]'), /differences/);

  // F7 reveals and selects the first difference; the values show side by side.
  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => document.querySelector('.tree-row[aria-selected="true"]')?.dataset.id === '$.name', 'the first difference');
  assert.match(await textOf(driver, '.status-bar [data-segment="current"]'), /Difference 1 of \d+/);
  const values = await waitInPage(driver, () => {
    const panes = [...document.querySelectorAll('#detail .slice pre')].map((pre) => pre.textContent);
    return panes.length === 2 && panes[0] ? panes : null;
  }, 'both values');
  assert.deepEqual(values, ['"left"', '"right"']);
  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => document.querySelector('.tree-row[aria-selected="true"]')?.dataset.id !== '$.name', 'the second difference');
  await pressChord(driver, Key.SHIFT, Key.F7);
  await waitInPage(driver, () => document.querySelector('.tree-row[aria-selected="true"]')?.dataset.id === '$.name', 'back to the first difference');
  await screenshot(driver, 'data-step');

  // Copy the selected row to the right: the right side becomes unsaved.
  await click(driver, '#copy-right');
  await waitForBanner(driver, 'ok', 'Copied to the right');
  await waitInPage(driver, (selector) => !document.querySelector(selector), 'the copied row to leave the differences', undefined, row('$.name'));
  assert.match(await textOf(driver, '.top-bar [data-side="right"]'), /unsaved/);
  assert.match(await textOf(driver, '.status-bar [data-segment="unsaved"]'), /Unsaved: right/);
  assert.equal(readFileSync(right, 'utf8'), rightText, 'nothing is written before saving');

  // Undo brings the difference back, redo takes it away again.
  await driver.executeScript(() => document.querySelector('.outline').focus());
  await pressChord(driver, Key.CONTROL, 'z');
  await waitForSelector(driver, row('$.name'));
  await pressChord(driver, Key.CONTROL, 'y');
  await waitInPage(driver, (selector) => !document.querySelector(selector), 'the redone copy', undefined, row('$.name'));

  // Save the right side after the confirmation: the old text stays as .bak.
  await click(driver, '#save-b');
  const question = await waitInPage(driver, () => document.querySelector('dialog[open]')?.textContent, 'the confirmation');
  assert.ok(question.includes(right));
  await click(driver, '#confirm-ok');
  await waitForBanner(driver, 'ok', 'Saved right.json');
  assert.match(readFileSync(right, 'utf8'), /"name": "left"/);
  assert.ok(existsSync(`${right}.bak`));
  assert.equal(readFileSync(`${right}.bak`, 'utf8'), rightText);
  assert.match(await textOf(driver, '.status-bar [data-segment="unsaved"]'), /All saved/);

  // Shift+Down extends the selection that a copy works on.
  await driver.executeScript(() => document.querySelector('.outline').focus());
  await pressKeys(driver, Key.HOME);
  await pressChord(driver, Key.SHIFT, Key.ARROW_DOWN);
  await pressChord(driver, Key.SHIFT, Key.ARROW_DOWN);
  await waitInPage(driver, () => document.querySelectorAll('.tree-row[aria-selected="true"]').length === 3, 'three selected rows');
});

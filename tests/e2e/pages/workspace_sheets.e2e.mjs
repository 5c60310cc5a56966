// The spreadsheet page in the real window: two .xlsx workbooks made here with the library
// the page reads them with; a changed cell and an added row, stepping, matching by a key
// column.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { repositoryRoot, runE2e } from '../harness.mjs';
import { fixtureFolder, pressKeys, screenshot, textOf, waitInPage, webFolder } from './page_helpers.mjs';

const ExcelJS = createRequire(path.join(repositoryRoot, 'web', 'package.json'))('exceljs');

const folder = fixtureFolder('zentrel-sheet-e2e-');
const left = path.join(folder, 'budget_v1.xlsx');
const right = path.join(folder, 'budget_v2.xlsx');
const rows = [
  ['id', 'item', 'amount'],
  [1, 'Rent', 1200],
  [2, 'Food', 400],
  [3, 'Travel', 150],
];
async function workbook(file, sheetRows) {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('Budget');
  for (const row of sheetRows) sheet.addRow(row);
  book.addWorksheet('Notes').addRow(['unchanged']);
  await book.xlsx.writeFile(file);
}
await workbook(left, rows);
// Food changes its amount; a row is added between Rent and Food.
await workbook(right, [rows[0], rows[1], [4, 'Books', 60], [2, 'Food', 450], rows[3]]);

const statuses = (driver) => driver.executeScript(() => [...document.querySelectorAll('.grow')].map((row) => `${row.dataset.leftRow}|${row.dataset.rightRow}|${row.dataset.status}`));

await runE2e('workspace page: changed cell, added row, stepping, key matching', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('workspace.html'), 'the workspace page');
  await waitInPage(driver, () => document.querySelectorAll('.grow').length >= 5, 'the grid');
  assert.deepEqual(await statuses(driver), ['1|1|same', '2|2|same', '|3|rightOnly', '3|4|changed', '4|5|same']);
  const changed = await driver.executeScript(() => {
    const cell = document.querySelector('.grow[data-status="changed"] .gcell.changed');
    return cell ? [cell.dataset.column, cell.querySelector('del').textContent, cell.querySelector('ins').textContent] : null;
  });
  assert.deepEqual(changed, ['2', '400', '450']);
  assert.match(await textOf(driver, '.status-bar [data-segment="counts"]'), /2 rows differ · 1 changed cell · 1 added/);
  assert.match(await textOf(driver, '#sheet-tabs'), /Budget.*Notes/);

  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => document.querySelector('.grow[aria-selected="true"]')?.dataset.status === 'rightOnly', 'the first difference');
  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => document.querySelector('.grow[aria-selected="true"]')?.dataset.status === 'changed', 'the second difference');
  assert.match(await textOf(driver, '.status-bar [data-segment="current"]'), /Difference 2 of 2/);
  await screenshot(driver, 'workspace');

  // Matched by the id column: the same pairs here (the order agrees), the added row where it stands on the right.
  await driver.executeScript(() => {
    const select = document.querySelector('#match-key');
    select.value = '0';
    select.dispatchEvent(new Event('change'));
  });
  await waitInPage(driver, () => document.querySelectorAll('.grow').length === 5 && document.querySelector('#match-key').value === '0', 'rows matched by key');
  assert.deepEqual(await statuses(driver), ['1|1|same', '2|2|same', '|3|rightOnly', '3|4|changed', '4|5|same']);
  assert.match(await textOf(driver, '#match-key option:checked'), /by key: A \(id\)/);
});


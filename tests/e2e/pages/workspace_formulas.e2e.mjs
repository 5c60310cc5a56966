// The spreadsheet page in the real window reads a formula's cached result whatever it is:
// a total that fell from 1049.37 to 0, a check that turned false, and a float that the
// workbook shows as 132.36 all compare as the values a person sees in the workbook, and the
// old and new values of a selected row show whole under the grid.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { repositoryRoot, runE2e } from '../harness.mjs';
import { fixtureFolder, waitInPage, webFolder } from './page_helpers.mjs';

const ExcelJS = createRequire(path.join(repositoryRoot, 'web', 'package.json'))('exceljs');

const folder = fixtureFolder('zentrel-formula-e2e-');
const left = path.join(folder, 'totals_v1.xlsx');
const right = path.join(folder, 'totals_v2.xlsx');
async function workbook(file, total, balanced, rate) {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('Totals');
  sheet.addRow(['item', 'value']);
  sheet.addRow(['total', { formula: 'SUM(C2:C9)', result: total }]);
  sheet.addRow(['balanced', { formula: 'B2=0', result: balanced }]);
  sheet.addRow(['rate', rate]);
  await book.xlsx.writeFile(file);
}
await workbook(left, 1049.37, true, 132.35999999999999);
await workbook(right, 0, false, 132.36);

await runE2e('workspace page: cached formula results of 0 and false are values', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => document.querySelectorAll('.grow').length >= 4, 'the grid');
  const cells = await driver.executeScript(() =>
    [...document.querySelectorAll('.grow')].map((row) => ({
      status: row.dataset.status,
      cells: [...row.querySelectorAll('.gcell')].map((cell) => (cell.classList.contains('changed') ? `${cell.querySelector('del').textContent}→${cell.querySelector('ins').textContent}` : cell.textContent)),
    })),
  );
  assert.deepEqual(cells, [
    { status: 'same', cells: ['item', 'value'] },
    { status: 'changed', cells: ['total', '1049.37→0'] },
    { status: 'changed', cells: ['balanced', 'TRUE→FALSE'] },
    { status: 'same', cells: ['rate', '132.36'] },
  ]);
  // A change too long for its cell is shown whole in the line under the grid.
  await driver.executeScript(() => document.querySelector('.grow[data-status="changed"]').click());
  const line = await waitInPage(driver, () => (/Changes in row 2/.test(document.querySelector('#row-changes')?.textContent ?? '') ? document.querySelector('#row-changes').textContent : null), 'the changes of the row');
  assert.match(line, /B: 1049\.37 → 0/);
});

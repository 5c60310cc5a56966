// The spreadsheet page refuses an old binary workbook (.xls) with a message saying what
// to do, instead of parsing it.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { fixtureFolder, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-xls-e2e-');
const left = path.join(folder, 'old.xls');
const right = path.join(folder, 'older.xls');
// The start of a compound document, which is how .xls files begin.
const header = Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0, 0, 0, 0]);
writeFileSync(left, header);
writeFileSync(right, header);

await runE2e('workspace page refuses .xls workbooks', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('workspace.html'), 'the workspace page');
  const text = await waitForBanner(driver, 'error', 'Excel 97–2003');
  assert.match(text, /Save it as an Excel workbook \(\.xlsx\)/);
  assert.ok(await driver.executeScript(() => !document.querySelector('.grow')), 'no grid is shown');
});

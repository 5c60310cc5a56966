// The database page on a CSV pair: the one table "data", its columns, the row diff by
// position; migration and the report are not offered for columnar files.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, textOf, waitForSelector, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-csv-e2e-');
const left = path.join(folder, 'left.csv');
const right = path.join(folder, 'right.csv');
writeFileSync(left, 'id,name,score\n1,ann,10\n2,bob,20\n3,cid,30\n');
writeFileSync(right, 'id,name,score\n1,ann,10\n2,bob,25\n3,cid,30\n4,dan,40\n');

await runE2e('database page on two CSV files', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('db.html'), 'the database page');
  await waitForSelector(driver, '#overview tr[data-left="data"][data-right="data"]');
  assert.match(await textOf(driver, '#overview tr[data-left="data"]'), /different/);
  assert.match(await textOf(driver, '.top-bar [data-side="left"]'), /CSV/);
  const hidden = await driver.executeScript(() => [document.getElementById('tab-migration').hidden, document.getElementById('export-report').hidden]);
  assert.deepEqual(hidden, [true, true], 'no migration or report for columnar files');
  await waitForSelector(driver, '#columns tr[data-column="score"]');

  await click(driver, '#tab-rows');
  await click(driver, '#compare-rows');
  await waitForSelector(driver, '.diff-row[data-seq="4"]');
  assert.equal(await driver.executeScript(() => document.querySelector('.diff-row[data-seq="2"]').dataset.status), 'changed');
  assert.equal(await driver.executeScript(() => document.querySelector('.diff-row[data-seq="4"]').dataset.status), 'rightOnly');
  assert.match(await textOf(driver, '#rows-pairing'), /Paired by position/);
  assert.match(await textOf(driver, '[data-row-filter="changed"]'), /1/);
});

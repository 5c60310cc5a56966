// Stepping through row differences with quick key presses, in the real window: five
// presses of F7 move five differences, and the status names the difference even when its
// rows were not read yet (far apart in a long table), for SQLite and for CSV files.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, sqlite, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-step-e2e-');
const kRows = 20000;
// Every 2,000th row differs: ten differences, each far from the last.
const differs = (id) => id % 2000 === 0;
let leftRows = '';
let rightRows = '';
let leftCsv = 'id,qty\n';
let rightCsv = 'id,qty\n';
for (let id = 1; id <= kRows; id++) {
  leftRows += `(${id},${id}),`;
  rightRows += `(${id},${differs(id) ? id + 1 : id}),`;
  leftCsv += `${id},${id}\n`;
  rightCsv += `${id},${differs(id) ? id + 1 : id}\n`;
}
const leftDb = path.join(folder, 'orders_v1.db');
const rightDb = path.join(folder, 'orders_v2.db');
sqlite(leftDb, `CREATE TABLE orders(id INTEGER PRIMARY KEY, qty INTEGER); INSERT INTO orders VALUES ${leftRows.slice(0, -1)};`);
sqlite(rightDb, `CREATE TABLE orders(id INTEGER PRIMARY KEY, qty INTEGER); INSERT INTO orders VALUES ${rightRows.slice(0, -1)};`);
const leftFile = path.join(folder, 'orders_v1.csv');
const rightFile = path.join(folder, 'orders_v2.csv');
writeFileSync(leftFile, leftCsv);
writeFileSync(rightFile, rightCsv);

async function fivePresses(driver, what) {
  await click(driver, '#tab-rows');
  await click(driver, '#compare-rows');
  await waitInPage(driver, () => document.querySelectorAll('.diff-row').length > 0 && document.querySelector('.progress').hidden, `the rows of ${what}`);
  await driver.executeScript(() => document.querySelector('.row-grid').focus());
  await driver.actions().sendKeys(Key.F7, Key.F7, Key.F7, Key.F7, Key.F7).perform();
  const current = await waitInPage(driver, () => {
    const text = document.querySelector('.status-bar [data-segment="current"]')?.textContent ?? '';
    return /Difference 5 of/.test(text) ? text : null;
  }, `the fifth difference of ${what}`);
  assert.match(current, /Difference 5 of 10/);
  await waitInPage(driver, () => document.querySelector('.diff-row[aria-selected="true"]')?.dataset.seq === '10000', `the row of the fifth difference of ${what}`);
}

await runE2e('database page: every quick F7 counts', { args: ['--web-dir', webFolder(), '--left', leftDb, '--right', rightDb] }, async ({ driver }) => {
  await waitInPage(driver, () => !!document.querySelector('#overview tbody tr[data-left="orders"]'), 'the overview');
  await fivePresses(driver, 'the SQLite pair');
  // As small as 1280x820 at 200%: the tab scrolls, and F7 brings the next difference's row into the window.
  await driver.manage().window().setRect({ width: 640, height: 410 });
  await waitInPage(driver, () => innerHeight <= 420 && document.querySelector('.row-grid').getBoundingClientRect().bottom > innerHeight, 'the rows reaching below a short window');
  await driver.executeScript(() => document.querySelector('.row-grid').focus());
  await driver.actions().sendKeys(Key.F7).perform();
  await waitInPage(driver, () => {
    const row = document.querySelector('.diff-row[aria-selected="true"]');
    if (row?.dataset.seq !== '12000') return false;
    // Its top and bottom lines are the row itself, not the tab's edge or the bar below.
    const box = row.getBoundingClientRect();
    const x = box.left + 20;
    return [box.top + 2, box.bottom - 2].every((y) => row.contains(document.elementFromPoint(x, y)));
  }, 'the sixth difference in the window');
  await driver.manage().window().setRect({ width: 1280, height: 820 });
  const csvPage = new URL('db.html', await driver.getCurrentUrl());
  csvPage.search = new URLSearchParams({ left: leftFile, right: rightFile }).toString();
  await driver.get(csvPage.href);
  await waitInPage(driver, () => !!document.querySelector('#overview tbody tr.status-different'), 'the CSV overview');
  await fivePresses(driver, 'the CSV pair');
});

// The rows tab's choices in the real window: a table that gained a column compares only the
// shared columns by default, ignored columns and a tolerance change the counts, Ctrl+F
// searches the rows, a row copied to the other side after the confirmation that names the
// file, and a long comparison stopped with Escape; then a CSV pair paired by its proposed key.
import assert from 'node:assert/strict';
import { readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { runE2e, sleep } from '../harness.mjs';
import { click, fixtureFolder, pressChord, pressKeys, sqlite, sqliteQuery, textOf, waitForBanner, waitForSelector, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-compare-options-e2e-');
const leftDb = path.join(folder, 'left.db');
const rightDb = path.join(folder, 'right.db');
// 40 rows; the right gained "note", row 5 changed its name, row 6 its price by 0.004.
let rows = '';
for (let i = 1; i <= 40; i++) rows += `INSERT INTO items(id, name, price) VALUES (${i}, 'item ${i}', ${i}.5);\n`;
sqlite(leftDb, `CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, price REAL);\n${rows}
CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500000) INSERT INTO big SELECT i, 'value ' || i FROM n;`);
sqlite(rightDb, `CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, price REAL, note TEXT);\n${rows}
UPDATE items SET note = 'n' || id; UPDATE items SET name = 'renamed' WHERE id = 5; UPDATE items SET price = 6.504 WHERE id = 6;
CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500000) INSERT INTO big SELECT i, 'value ' || i FROM n;`);

const counterOf = (driver, filter) => textOf(driver, `[data-row-filter="${filter}"] .count`).then((text) => Number(text.replace(/[^0-9]/g, '')));

// Comparing clears the pairing note at once and writes it again when the summary is in.
async function compareAndWait(driver) {
  await click(driver, '#compare-rows');
  await waitInPage(driver, () => (document.querySelector('#rows-pairing')?.textContent ?? '') !== '' && document.querySelector('.progress').hidden, 'the comparison to finish');
}

await runE2e('rows tab options, search, copy and cancel', { args: ['--web-dir', webFolder(), '--left', leftDb, '--right', rightDb] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('db.html'), 'the database page');
  await click(driver, '#overview tr[data-left="items"] td.name');
  await waitForSelector(driver, '#columns tr[data-column="note"]');
  await click(driver, '#tab-rows');
  await waitForSelector(driver, '#compare-options #shared-only');
  assert.equal(await driver.executeScript(() => document.getElementById('shared-only').checked), true, 'only shared columns by default when the right gained one');

  await compareAndWait(driver);
  assert.equal(await counterOf(driver, 'changed'), 2, 'the gained column is not compared');
  // At 900x600 the options and the tools take a line each, and rows stay in view below them.
  await driver.manage().window().setRect({ width: 900, height: 600 });
  await waitInPage(driver, () => innerWidth === 900, 'a window 900 wide');
  const measure = () => driver.executeScript(() => {
    const linesOf = (selector) => new Set([...document.querySelectorAll(selector)].filter((part) => part.offsetParent).map((part) => Math.round(part.getBoundingClientRect().top + part.getBoundingClientRect().height / 2))).size;
    return [linesOf('#compare-options .option-row > *'), linesOf('.rows-toolbar > *'), Math.floor(document.querySelector('.row-grid').clientHeight / 26)];
  });
  // The width arrives before the page is laid out at the new size: measured until it settles.
  let lines = await measure();
  for (let waited = 0; waited < 5000 && !(lines[0] === 1 && lines[1] === 1 && lines[2] >= 3); waited += 100) {
    await sleep(100);
    lines = await measure();
  }
  assert.ok(lines[0] === 1 && lines[1] === 1 && lines[2] >= 3, `options on ${lines[0]} lines, tools on ${lines[1]}, ${lines[2]} rows in view`);
  // A tolerance takes the price change away; ignoring "name" the rename.
  await driver.executeScript(() => {
    const tolerance = document.getElementById('tolerance');
    tolerance.value = '0.01';
    tolerance.dispatchEvent(new Event('change'));
  });
  // The ignored columns are ticked in the list their button opens; it stays open to tick more.
  await click(driver, '#ignore-columns');
  await click(driver, '#ignore-columns-panel input[data-column="name"]');
  assert.equal(await driver.executeScript(() => document.getElementById('ignore-columns-panel').matches(':popover-open')), true, 'the list stays open');
  assert.match(await textOf(driver, '#ignore-columns'), /^Ignore: name/);
  assert.match(await textOf(driver, '#options-note'), /migration script, sync and row copies still write every difference/);
  await pressKeys(driver, Key.ESCAPE);
  await waitInPage(driver, () => !document.getElementById('ignore-columns-panel').matches(':popover-open') && document.activeElement?.id === 'ignore-columns', 'the list closed, the focus on its button');
  await compareAndWait(driver);
  assert.equal(await counterOf(driver, 'changed'), 0);
  await click(driver, '#ignore-columns');
  await click(driver, '#ignore-columns-panel [data-action="clear"]');
  assert.match(await textOf(driver, '#ignore-columns'), /^Ignore: none/);
  await pressKeys(driver, Key.ESCAPE);
  await driver.executeScript(() => {
    const tolerance = document.getElementById('tolerance');
    tolerance.value = '';
    tolerance.dispatchEvent(new Event('change'));
  });
  await compareAndWait(driver);
  assert.equal(await counterOf(driver, 'changed'), 2);

  // Ctrl+F in the rows grid searches the rows of both sides.
  await click(driver, '.diff-row[data-seq="1"]');
  await pressChord(driver, Key.CONTROL, 'f');
  assert.equal(await driver.executeScript(() => document.activeElement?.id), 'row-search');
  await pressKeys(driver, 'RENAMED');
  await waitInPage(driver, () => document.querySelectorAll('.diff-row').length === 1 && document.querySelector('.diff-row').dataset.seq === '5', 'only row 5 to match');

  // The row copied to the right after a confirmation naming the right file.
  await click(driver, '.diff-row[data-seq="5"]');
  await click(driver, '#copy-row-rightToLeft');
  await waitForSelector(driver, 'dialog.confirm[open]');
  assert.ok((await textOf(driver, 'dialog.confirm')).includes(leftDb), 'the dialog names the file that changes');
  await click(driver, '#confirm-ok');
  await waitForBanner(driver, 'ok', 'Row copied to the left');
  assert.equal(sqliteQuery(leftDb, 'SELECT name FROM items WHERE id = 5'), 'renamed');
  assert.equal(readdirSync(folder).filter((name) => name.startsWith('left.db.bak_')).length, 1, 'a backup of the left file');
  await waitInPage(driver, () => document.querySelectorAll('.diff-row').length === 1 && document.querySelector('.diff-row').dataset.status === 'same', 'row 5 to be the same now');

  // A long comparison stopped with Escape: nothing is kept and the next one runs.
  await click(driver, '#overview tr[data-left="big"] td.name');
  await waitForSelector(driver, '#compare-rows:not([disabled])');
  await click(driver, '#compare-rows');
  await waitForSelector(driver, '#progress-cancel:not([hidden])');
  await pressKeys(driver, Key.ESCAPE);
  await waitForBanner(driver, 'info', 'Row comparison cancelled');
  assert.equal(await driver.executeScript(() => document.getElementById('row-search').hidden), true, 'no comparison is shown');
  await click(driver, '#overview tr[data-left="items"] td.name');
  await waitForSelector(driver, '#compare-rows:not([disabled])');
  await compareAndWait(driver);
  assert.equal(await counterOf(driver, 'changed'), 1);
});

const leftCsv = path.join(folder, 'left.csv');
const rightCsv = path.join(folder, 'right.csv');
// The right lost sku B2 and gained A0 at the front: by position every row would differ.
writeFileSync(leftCsv, 'sku,name,qty\nA1,one,1\nB2,two,2\nC3,three,3\nD4,four,4\n');
writeFileSync(rightCsv, 'sku,name,qty\nA0,zero,0\nA1,one,1\nC3,three,3\nD4,four,5\n');

await runE2e('columnar rows paired by the proposed key', { args: ['--web-dir', webFolder(), '--left', leftCsv, '--right', rightCsv] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('db.html'), 'the database page');
  await waitForSelector(driver, '#columns tr[data-column="sku"]');
  await click(driver, '#tab-rows');
  await waitForSelector(driver, '#use-proposed-key');
  assert.match(await textOf(driver, '#use-proposed-key'), /Use key sku/);
  await click(driver, '#use-proposed-key');
  await compareAndWait(driver);
  assert.match(await textOf(driver, '#rows-pairing'), /Paired by key \(sku\)/);
  assert.deepEqual(
    [await counterOf(driver, 'same'), await counterOf(driver, 'changed'), await counterOf(driver, 'leftOnly'), await counterOf(driver, 'rightOnly')],
    [2, 1, 1, 1],
  );
});

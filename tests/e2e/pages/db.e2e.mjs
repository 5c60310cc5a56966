// The database page on a SQLite pair in the real window: overview, structure, the row diff
// with scrolling and stepping, the migration preview, applying it with a backup, and the
// HTML report written to a file chosen in the (scripted) save dialog.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, pressKeys, screenshot, sqlite, sqliteQuery, textOf, waitForBanner, waitForSelector, waitInPage, webFolder } from './page_helpers.mjs';
import { Key } from 'selenium-webdriver';

const folder = fixtureFolder('zentrel-db-e2e-');
const leftDb = path.join(folder, 'left.db');
const rightDb = path.join(folder, 'right.db');
const reportPath = path.join(folder, 'report.html');
const scriptPath = path.join(folder, 'migrate.sql');
// A view that cannot be read and a full-text table (with its shadow tables) on both sides.
const oddities = "CREATE VIEW broken AS SELECT * FROM nowhere; CREATE VIRTUAL TABLE docs USING fts5(body); INSERT INTO docs VALUES ('hello');";
let rows = '';
for (let i = 1; i <= 1500; i++) rows += `INSERT INTO customers(id, name, city) VALUES (${i}, 'name ${i}', ${i % 9 === 0 ? 'NULL' : "'Berlin'"});\n`;
sqlite(leftDb, `CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT);
${rows}
CREATE TABLE only_left(id INTEGER PRIMARY KEY);
CREATE TABLE same(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO same VALUES (1, 'x');
${oddities}`);
sqlite(rightDb, `CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT);
${rows}
UPDATE customers SET city = 'Paris' WHERE id % 100 = 0;
UPDATE customers SET city = '' WHERE id = 3;
DELETE FROM customers WHERE id = 7;
INSERT INTO customers VALUES (2000, 'new', 'Oslo');
CREATE TABLE only_right(id INTEGER PRIMARY KEY, note TEXT DEFAULT 'n');
CREATE TABLE same(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO same VALUES (1, 'x');
${oddities}`);

const statusOf = (driver, left, right) =>
  driver.executeScript((l, r) => document.querySelector(`#overview tr[data-left="${l}"][data-right="${r}"] [data-status]`)?.dataset.status ?? null, left, right);

await runE2e(
  'database page from overview to sync and report',
  { args: ['--web-dir', webFolder(), '--left', leftDb, '--right', rightDb], dialogAnswers: [{ path: scriptPath }, { path: reportPath }] },
  async ({ driver }) => {
    await waitInPage(driver, () => location.pathname.endsWith('db.html'), 'the database page');
    await waitForSelector(driver, '#overview tr[data-left="customers"]');
    assert.equal(await statusOf(driver, 'customers', 'customers'), 'different');
    assert.equal(await statusOf(driver, 'only_left', ''), 'leftOnly');
    assert.equal(await statusOf(driver, '', 'only_right'), 'rightOnly');
    assert.equal(await statusOf(driver, 'same', 'same'), 'same');
    assert.equal(await statusOf(driver, 'broken', 'broken'), 'unavailable');
    assert.match(await textOf(driver, '#overview tr[data-left="broken"]'), /unreadable/);
    assert.match(await textOf(driver, '#overview tr[data-left="docs"]'), /virtual/);
    assert.match(await textOf(driver, '.status-bar [data-segment="tables"]'), /11 tables/);
    await click(driver, '[data-filter="unavailable"]');
    await waitInPage(driver, () => document.querySelectorAll('#overview tbody tr').length === 1, 'only the unavailable view');
    await click(driver, '[data-filter="all"]');

    // Structure of a pair, columns side by side.
    await click(driver, '#overview tr[data-left="customers"] td.name');
    await waitForSelector(driver, '#columns tr[data-column="city"]');
    assert.match(await textOf(driver, '#columns tr[data-column="city"]'), /same/);

    // Rows: compare, then the grid pages in as it scrolls.
    await click(driver, '#tab-rows');
    await click(driver, '#compare-rows');
    await waitForSelector(driver, '.diff-row[data-seq="1"]');
    assert.match(await textOf(driver, '.status-bar [data-segment="rows"]'), /1,501 rows/);
    assert.match(await textOf(driver, '[data-row-filter="changed"]'), /16/);
    const nullShown = await waitInPage(driver, () => document.querySelector('.diff-row[data-seq="9"] .cell-null')?.textContent, 'a NULL cell');
    assert.equal(nullShown, 'NULL');
    assert.equal(await textOf(driver, '.diff-row[data-seq="3"] .half.right .cell-empty'), 'empty');
    await driver.executeScript(() => {
      const grid = document.querySelector('.row-grid');
      grid.scrollTop = grid.scrollHeight;
    });
    await waitForSelector(driver, '.diff-row[data-seq="1501"]');
    assert.equal(await textOf(driver, '.diff-row[data-seq="1501"] [data-status]'), '+right only');

    // Next difference from the top: row 3 (the emptied city), then row 7 (removed).
    await driver.executeScript(() => document.querySelector('.row-grid').focus());
    await pressKeys(driver, Key.F7);
    await waitInPage(driver, () => document.querySelector('.diff-row[aria-selected="true"]')?.dataset.seq === '3', 'row 3 selected');
    await pressKeys(driver, Key.F7);
    await waitInPage(driver, () => document.querySelector('.diff-row[aria-selected="true"]')?.dataset.seq === '7', 'row 7 selected');
    assert.match(await textOf(driver, '.status-bar [data-segment="current"]'), /Difference 2 of 18/);
    assert.match(await textOf(driver, '#record'), /left only|no row/);
    await screenshot(driver, 'db-rows');

    // Changed-only filter.
    await click(driver, '[data-row-filter="changed"]');
    await waitForSelector(driver, '.diff-row[data-status="changed"]');
    assert.equal(await driver.executeScript(() => [...document.querySelectorAll('.diff-row')].every((row) => row.dataset.status === 'changed')), true);

    // Migration preview, then apply it to the right file after the confirmation.
    await click(driver, '#tab-migration');
    await waitInPage(driver, () => document.getElementById('migration-sql').textContent.includes('Migration Script'), 'the script preview');
    assert.match(await textOf(driver, '#migration-stats'), /statements/);
    await click(driver, '#save-sql');
    await waitForBanner(driver, 'ok', 'Script saved');
    assert.match(readFileSync(scriptPath, 'utf8'), /^-- Zentrel Desktop Pro Migration Script\n-- Direction: Left -> Right/);
    await click(driver, '#apply-sync');
    const question = await waitInPage(driver, () => document.querySelector('dialog[open]')?.textContent, 'the confirmation');
    assert.ok(question.includes(rightDb), 'the confirmation names the target file');
    assert.match(question, /backup/i);
    await click(driver, '#confirm-ok');
    const applied = await waitForBanner(driver, 'ok', 'Backup:');
    const backups = readdirSync(folder).filter((name) => name.startsWith('right.db.bak_'));
    assert.equal(backups.length, 1, `one backup next to the target: ${readdirSync(folder)}`);
    assert.ok(applied.includes(path.join(folder, backups[0])), applied);
    assert.equal(sqliteQuery(rightDb, "SELECT count(*) FROM customers WHERE city = 'Paris'"), '0');
    assert.equal(sqliteQuery(path.join(folder, backups[0]), "SELECT count(*) FROM customers WHERE city = 'Paris'"), '15');
    await waitInPage(
      driver,
      () => !document.querySelector('#overview [data-status="different"], #overview [data-status="leftOnly"], #overview [data-status="rightOnly"]'),
      'the refreshed overview without differences',
    );

    // The report goes to the file the save dialog names.
    await click(driver, '#export-report');
    await waitForBanner(driver, 'ok', 'Report exported');
    assert.ok(existsSync(reportPath));
    assert.match(readFileSync(reportPath, 'utf8'), /Zentrel database comparison/);
  },
);

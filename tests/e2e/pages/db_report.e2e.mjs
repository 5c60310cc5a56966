// The HTML report of a shop database pair, written from the database page and then shown
// in the window as a person would open it: statuses in words, a date, row counts, and the
// trigger and index that changed listed for tables whose columns did not.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, screenshot, sqlite, waitForBanner, waitForSelector, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-db-report-e2e-');
const leftDb = path.join(folder, 'shop_v1.db');
const rightDb = path.join(folder, 'shop_v2.db');
const reportPath = path.join(folder, 'report.html');
const shop = (products, extra) => `
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT);
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1500) INSERT INTO customers SELECT x, 'name ' || x, 'Berlin' FROM n;
CREATE TABLE products(id INTEGER PRIMARY KEY, title TEXT, price REAL);
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ${products}) INSERT INTO products SELECT x, 'item ' || x, x * 1.5 FROM n;
CREATE TABLE orders(id INTEGER PRIMARY KEY, customer INTEGER, total REAL);
CREATE TABLE discontinued(id INTEGER PRIMARY KEY);
${extra}`;
sqlite(leftDb, shop(40, 'CREATE INDEX orders_customer ON orders(customer); CREATE TABLE legacy(id INTEGER);'));
sqlite(rightDb, shop(46, `CREATE INDEX orders_customer ON orders(customer, total);
CREATE TRIGGER customers_touch AFTER UPDATE ON customers BEGIN SELECT 1; END;
CREATE TABLE reviews(id INTEGER PRIMARY KEY, product INTEGER, stars INTEGER NOT NULL DEFAULT 5);
ALTER TABLE discontinued ADD COLUMN reason TEXT;`));

await runE2e(
  'database report reads as words, dates and counts',
  { args: ['--web-dir', webFolder(), '--left', leftDb, '--right', rightDb], dialogAnswers: [{ path: reportPath }] },
  async ({ driver }) => {
    await waitForSelector(driver, '#overview tr[data-left="customers"]');
    await click(driver, '#export-report');
    await waitForBanner(driver, 'ok', 'Report exported');

    const report = readFileSync(reportPath, 'utf8');
    await driver.executeScript((html) => {
      document.open();
      document.write(html);
      document.close();
    }, report);
    const shown = await driver.executeScript(() => ({
      text: document.body.innerText,
      rows: [...document.querySelectorAll('table')[0].querySelectorAll('tbody tr')].map((row) => [...row.cells].map((cell) => cell.innerText.trim())),
      // Each structure section: its heading and the text up to the next one.
      sections: [...document.querySelectorAll('h3')].map((heading) => {
        let text = '';
        for (let next = heading.nextElementSibling; next && next.tagName !== 'H3'; next = next.nextElementSibling) text += `${next.innerText}\n`;
        return [heading.textContent, text];
      }),
      changedColour: getComputedStyle(document.querySelector('.status.st-different')).backgroundColor,
    }));
    await screenshot(driver, 'db-report');
    await driver.executeScript(() => window.scrollTo(0, document.body.scrollHeight));
    await screenshot(driver, 'db-report-end');

    assert.doesNotMatch(shown.text, /leftOnly|rightOnly|\d{8}_\d{6}/);
    assert.match(shown.text, /Written\s+\d{4}-\d{2}-\d{2} at \d{2}:\d{2}/);
    // Name, kind, status, what differs, left rows, right rows.
    assert.deepEqual(shown.rows, [
      ['customers', 'table', '≠ Changed', 'Structure', '1,500', '1,500'],
      ['discontinued', 'table', '≠ Changed', 'Structure', '0', '0'],
      ['legacy', 'table', '− Only in the left', '—', '0', '—'],
      ['orders', 'table', '≠ Changed', 'Structure', '0', '0'],
      ['products', 'table', '≠ Changed', 'Rows', '40', '46 (+6)'],
      ['reviews', 'table', '+ Only in the right', '—', '—', '0'],
    ]);
    // The amber of the pages' "changed", not a colour of the report's own.
    assert.equal(shown.changedColour, 'rgb(255, 243, 209)');
    assert.deepEqual(shown.sections.map(([name]) => name), ['customers', 'discontinued', 'orders']);
    const sections = Object.fromEntries(shown.sections);
    // A table whose only change is a trigger or an index shows that, and no column table.
    assert.match(sections.customers, /Trigger customers_touch\s+\+ Only in the right/);
    assert.doesNotMatch(sections.customers, /^Columns$/m);
    assert.match(sections.orders, /Index orders_customer\s+≠ Changed/);
    assert.doesNotMatch(sections.orders, /^Columns$/m);
    assert.match(sections.discontinued, /reason\s+\+ Only in the right\s+—\s+TEXT/);
  },
);

// Takes screenshots of the pages in both themes at 1280x820 against the real engines:
//   node tools/screenshots.mjs ZENTREL_BINARY BUILT_PAGES_FOLDER OUTPUT_FOLDER [only]
// Fixtures are made here from text (SQL through the sqlite3 program, JSON literals).
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openHost, serveFolder } from './page_host.mjs';

const [binary, pages, output, only] = process.argv.slice(2);
mkdirSync(output, { recursive: true });
const work = mkdtempSync(path.join(os.tmpdir(), 'zt-shots-'));

function sqlite(file, sql) {
  execFileSync('sqlite3', [file], { input: sql });
}

const leftDb = path.join(work, 'shop_v1.db');
const rightDb = path.join(work, 'shop_v2.db');
let rows = '';
for (let i = 1; i <= 3000; i++) rows += `INSERT INTO customers(id, name, email, city, balance) VALUES(${i}, 'Customer ${i}', 'c${i}@example.org', ${i % 7 === 0 ? 'NULL' : `'${i % 3 ? 'Berlin' : 'Paris'}'`}, ${i * 3.5});\n`;
sqlite(leftDb, `CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT, city TEXT, balance REAL);
${rows}
CREATE INDEX customers_city ON customers(city);
CREATE TABLE orders(id INTEGER PRIMARY KEY, customer INTEGER, total REAL);
INSERT INTO orders VALUES(1, 1, 9.5),(2, 2, 12.0);
CREATE TABLE legacy(id INTEGER, note TEXT);
CREATE VIEW rich AS SELECT * FROM customers WHERE balance > 100;
CREATE TABLE Settings(key TEXT PRIMARY KEY, value TEXT);
INSERT INTO Settings VALUES('theme','light');`);
sqlite(rightDb, `CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT, city TEXT, balance REAL, tier TEXT DEFAULT 'basic');
${rows}
UPDATE customers SET city = 'Rome' WHERE id % 50 = 0;
UPDATE customers SET email = '' WHERE id = 7;
DELETE FROM customers WHERE id IN (10, 11, 12);
INSERT INTO customers VALUES(5000, 'New customer', 'new@example.org', 'Oslo', 0, 'gold');
CREATE INDEX customers_city ON customers(city, name);
CREATE TABLE orders(id INTEGER PRIMARY KEY, customer INTEGER, total REAL);
INSERT INTO orders VALUES(1, 1, 9.5),(2, 2, 12.0);
CREATE TABLE audit(id INTEGER PRIMARY KEY, at TEXT);
CREATE VIEW rich AS SELECT * FROM customers WHERE balance > 200;
CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);
INSERT INTO settings VALUES('theme','dark');`);

const leftJson = path.join(work, 'config_a.json');
const rightJson = path.join(work, 'config_b.json');
const users = (n, shift) => Array.from({ length: n }, (_, i) => ({ id: i + 1, name: `User ${i + 1}`, roles: i % 3 ? ['reader'] : ['reader', 'admin'], active: (i + shift) % 5 !== 0 }));
writeFileSync(leftJson, JSON.stringify({ version: 3, service: { name: 'billing', port: 8080, tls: { enabled: false } }, users: users(40, 0), features: ['a', 'b', 'c'], legacy: { keep: true } }, null, 2));
writeFileSync(rightJson, JSON.stringify({ version: 4, service: { name: 'billing', port: 8443, tls: { enabled: true, cert: '/etc/cert.pem' } }, users: users(42, 1), features: ['a', 'c'], added: null }, null, 2));

const { server, base } = await serveFolder(path.resolve(pages));

async function shoot(name, url, { launch = null, answers = [], args = [], act = async () => {}, width = 1280, height = 820 } = {}) {
  if (only && !name.startsWith(only)) return;
  for (const scheme of ['light', 'dark']) {
    const host = await openHost({ binary, launch, answers, args, width, height });
    try {
      await host.page.emulateMedia({ colorScheme: scheme });
      await host.page.goto(base + url);
      await host.page.waitForTimeout(700);
      await act(host.page);
      await host.page.waitForTimeout(400);
      const file = path.join(output, `${name}-${scheme}.png`);
      await host.page.screenshot({ path: file });
      console.log(file);
    } catch (error) {
      console.error(`${name} ${scheme}: ${error}`);
      console.error(host.log.slice(-20).join('\n'));
    } finally {
      await host.close();
    }
  }
}

const q = (left, right) => `?left=${encodeURIComponent(left)}&right=${encodeURIComponent(right)}`;

await shoot('launcher', 'index.html', { act: async (page) => {
  await page.fill('#left-path', leftDb);
  await page.fill('#right-path', rightDb);
} });
await shoot('db-overview', `db.html${q(leftDb, rightDb)}`);
// 200% zoom: half the CSS pixels.
await shoot('zoom-db', `db.html${q(leftDb, rightDb)}`, { width: 640, height: 410 });
await shoot('zoom-data', `data.html${q(leftJson, rightJson)}`, { width: 640, height: 410 });
await shoot('db-structure', `db.html${q(leftDb, rightDb)}`, { act: async (page) => page.click('tr[data-left="customers"]') });
await shoot('db-rows', `db.html${q(leftDb, rightDb)}`, { act: async (page) => {
  await page.click('tr[data-left="customers"]');
  await page.click('#tab-rows');
  await page.click('#compare-rows');
  await page.waitForTimeout(800);
  await page.keyboard.press('F7');
  await page.waitForTimeout(300);
  await page.keyboard.press('F7');
} });
await shoot('db-migration', `db.html${q(leftDb, rightDb)}`, { act: async (page) => page.click('#tab-migration') });
await shoot('db-error', `db.html${q(path.join(work, 'missing.db'), rightDb)}`);
await shoot('data', `data.html${q(leftJson, rightJson)}`);
const leftXml = path.join(work, 'a.xml');
const rightXml = path.join(work, 'b.xml');
writeFileSync(leftXml, '<config>\n  <port>80</port>\n  <name>a</name>\n  <keep/>\n</config>\n');
writeFileSync(rightXml, '<config>\n  <port>8080</port>\n  <name>a</name>\n  <added/>\n</config>\n');
await shoot('data-xml', 'data.html?from=desktop', { launch: { left: leftXml, right: rightXml }, act: async (page) => page.keyboard.press('F7') });
await shoot('data-step', `data.html${q(leftJson, rightJson)}`, { act: async (page) => {
  await page.keyboard.press('F7');
  await page.waitForTimeout(300);
  await page.keyboard.press('F7');
} });
const mergeFiles = ['base', 'local', 'remote'].map((name) => path.join(work, `settings_${name}.ini`));
const settings = (name, port, theme) => `[server]\nname = ${name}\nport = ${port}\nhost = example.org\n\n[ui]\ntheme = ${theme}\nlanguage = en\nzoom = 100\n`;
writeFileSync(mergeFiles[0], settings('shop', 80, 'light'));
writeFileSync(mergeFiles[1], settings('shop', 8080, 'dark').replace('zoom = 100', 'zoom = 125'));
writeFileSync(mergeFiles[2], settings('shop-eu', 8443, 'light'));
const mergeArgs = ['--merge', ...mergeFiles, '--output', path.join(work, 'settings.ini')];
await shoot('merge', 'merge.html', { args: mergeArgs });
await shoot('merge-base', 'merge.html', { args: mergeArgs, act: async (page) => {
  await page.click('#take-remote');
  await page.click('#merge-base');
} });
server.close();

// Screenshots of the pages in the real window for a person to look at, not a test:
//   node tests/e2e/screenshots.mjs OUTPUT_FOLDER [PAGE,PAGE...]
// Each page (or those named) on small fixtures made here, at 1280x820 and 900x600 and at
// 200% zoom (1280x820), light and dark.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { repositoryRoot, startZentrel } from './harness.mjs';
import { fixtureFolder, sqlite, webFolder } from './pages/page_helpers.mjs';

const output = process.argv[2] ?? '/tmp/zentrel-screenshots';
const only = process.argv[3]?.split(',') ?? null;
mkdirSync(output, { recursive: true });
const folder = fixtureFolder('zentrel-shots-');
const file = (name, text) => {
  const target = path.join(folder, name);
  writeFileSync(target, text);
  return target;
};
let rows = '';
for (let i = 1; i <= 400; i++) rows += `(${i}, 'Customer ${i}', ${i % 7 ? "'Berlin'" : 'NULL'}, ${i * 3.5}),`;
const leftDb = path.join(folder, 'shop_v1_2024_customers_final.db');
const rightDb = path.join(folder, 'shop_v2_2024_customers_final.db');
sqlite(leftDb, `CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT, balance REAL); INSERT INTO customers VALUES ${rows.slice(0, -1)}; CREATE TABLE orders(id INTEGER PRIMARY KEY, total REAL); CREATE INDEX c_city ON customers(city);`);
sqlite(rightDb, `CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT, balance REAL, tier TEXT); INSERT INTO customers(id, name, city, balance) VALUES ${rows.slice(0, -1)}; UPDATE customers SET city = 'Rome' WHERE id % 40 = 0; DELETE FROM customers WHERE id = 9; CREATE TABLE audit(id INTEGER PRIMARY KEY);`);
const leftTree = path.join(folder, 'src_v1');
const rightTree = path.join(folder, 'src_v2');
for (const [tree, body] of [[leftTree, 'int main(void) { return 0; }\n'], [rightTree, 'int main(void) { return 1; }\n']]) {
  mkdirSync(path.join(tree, 'lib'), { recursive: true });
  writeFileSync(path.join(tree, 'main.c'), body);
  writeFileSync(path.join(tree, 'lib', 'util.c'), 'void util(void) {}\n');
}
writeFileSync(path.join(rightTree, 'lib', 'new.c'), 'void added(void) {}\n');
// One file renamed between the versions, so the folder shots show a renamed pair.
writeFileSync(path.join(leftTree, 'lib', 'strings.c'), 'int length(const char *s);\n');
writeFileSync(path.join(rightTree, 'lib', 'text.c'), 'int length(const char *s);\n');
// And one moved deep into another folder, so that they show a long other name.
mkdirSync(path.join(leftTree, 'docs'), { recursive: true });
mkdirSync(path.join(rightTree, 'archive', '2024', 'documents'), { recursive: true });
writeFileSync(path.join(leftTree, 'docs', 'release_notes_summer.md'), '# Summer release\n');
writeFileSync(path.join(rightTree, 'archive', '2024', 'documents', 'release_notes_summer.md'), '# Summer release\n');
const ExcelJS = createRequire(path.join(repositoryRoot, 'web', 'package.json'))('exceljs');
async function book(name, rows) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Budget');
  for (const row of rows) sheet.addRow(row);
  const target = path.join(folder, name);
  await workbook.xlsx.writeFile(target);
  return target;
}
const leftBook = await book('budget_2024_quarterly_v1.xlsx', [['id', 'item', 'amount'], [1, 'Rent', 1200], [2, 'Food', 400.5], [3, 'Travel', 132.36]]);
const rightBook = await book('budget_2024_quarterly_v2.xlsx', [['id', 'item', 'amount'], [1, 'Rent', 1250], [2, 'Food', 400.5], [4, 'Books', 60]]);
const moved = ['prepare the tools', '  sharpen the knife', '  wash the board'];
const stay = Array.from({ length: 12 }, (_, index) => `step ${index + 1}`);
const threeWay = (changes) => stay.map((line, index) => changes[index] ?? line).join('\n') + '\n';
const mergeBase = file('recipe_base.txt', threeWay({}));
const mergeLocal = file('recipe_local.txt', threeWay({ 1: 'step 2 with salt', 6: 'step 7, slowly' }));
const mergeRemote = file('recipe_remote.txt', threeWay({ 6: 'step 7, quickly', 10: 'step 11 and rest' }));
const pairs = {
  launcher: [null, null, async (driver) => waitFor(driver, () => document.querySelector('.kind-card'))],
  code: [leftTree, rightTree, async (driver) => waitFor(driver, () => document.querySelector('.ftree-row[data-status="different"]'))],
  // The folder page's Options panel open under its button.
  'code-options': [leftTree, rightTree, async (driver) => {
    await waitFor(driver, () => document.querySelector('.ftree-row[data-status="different"]') && !document.querySelector('#folder-options').disabled);
    await driver.executeScript(() => document.querySelector('#folder-options-panel').matches(':popover-open') || document.querySelector('#folder-options').click());
  }],
  workspace: [leftBook, rightBook, async (driver) => waitFor(driver, () => document.querySelector('.grow'))],
  db: [leftDb, rightDb, async (driver) => {
    await waitFor(driver, () => document.querySelector('#compare-rows:not([disabled])'));
    await driver.executeScript(() => document.querySelector('#tab-rows').click());
    await driver.executeScript(() => document.querySelector('#compare-rows').click());
    await waitFor(driver, () => document.querySelector('.diff-row'));
    // The first difference selected (F7), so that its record shows below the rows.
    await driver.executeScript(() => document.querySelector('.diff-row[aria-selected="true"]') || document.dispatchEvent(new KeyboardEvent('keydown', { key: 'F7', bubbles: true })));
    await waitFor(driver, () => document.querySelector('table.record'));
  }],
  // A CSV pair on the rows tab, paired by the key the engine proposes.
  'db-csv': [file('stock_2024.csv', 'sku,name,qty\nA1,one,1\nB2,two,2\nC3,three,3\n'), file('stock_2025.csv', 'sku,name,qty\nA0,zero,0\nA1,one,1\nC3,three,4\n'), async (driver) => {
    await waitFor(driver, () => document.querySelector('#use-proposed-key'));
    await driver.executeScript(() => document.querySelector('#tab-rows').click());
    await driver.executeScript(() => document.querySelector('#use-proposed-key:not([hidden])')?.click());
    await driver.executeScript(() => document.querySelector('#compare-rows:not([disabled])')?.click());
    await waitFor(driver, () => document.querySelector('.diff-row'));
  }],
  // The rows tab's list of columns to ignore, open, one ticked.
  'db-ignore': [leftDb, rightDb, async (driver) => {
    await waitFor(driver, () => document.querySelector('#ignore-columns'));
    await driver.executeScript(() => document.querySelector('#tab-rows').click());
    await driver.executeScript(() => {
      if (document.querySelector('#ignore-columns-panel').matches(':popover-open')) return;
      document.querySelector('#ignore-columns').click();
      const box = document.querySelector('#ignore-columns-panel input[data-column="balance"]');
      if (!box.checked) box.click();
    });
  }],
  data: [file('config_v1.json', JSON.stringify({ city: 'Hamburg', port: 80, tags: ['a', 'b'], owner: { id: 7, name: 'Ann' } }, null, 2)), file('config_v2.json', JSON.stringify({ city: 'Bremen', port: 80, tags: ['a', 'c'], owner: { id: 7, name: 'Bob' }, added: true }, null, 2)), async (driver) => {
    await waitFor(driver, () => document.querySelector('.tree-row[data-id="$.city"]'));
    await driver.executeScript(() => document.querySelector('.tree-row[data-id="$.city"]').click());
  }],
  text: [file('notes_v1.txt', 'milk\nbread\nbutter\ncoffee\n'), file('notes_v2.txt', 'milk\nbread\njam\ncoffee\ntea\n'), async (driver) => waitFor(driver, () => document.querySelector('.cm-merge-b'))],
  // A block moved from the top to the end, beside one edited line.
  'text-moved': [file('steps_v1.txt', [...moved, ...stay].join('\n') + '\n'), file('steps_v2.txt', [...stay.map((line, index) => (index === 4 ? `${line} again` : line)), ...moved].join('\n') + '\n'), async (driver) => waitFor(driver, () => document.querySelector('.zt-move-link'))],
  // The ignore rules open and on: a build stamp, blank lines and comments hidden.
  'code-rules': [file('sum_v1.js', 'const built = "2024-01-01";\n// add two numbers\nfunction add(a, b) {\n  return a + b;\n}\n'), file('sum_v2.js', 'const built = "2025-06-30";\n\nfunction add(a, b) {\n  return a + b; // the sum\n}\nexport { add };\n'), async (driver) => {
    await waitFor(driver, () => document.querySelector('#rules'));
    await driver.executeScript(() => {
      document.querySelector('#rules').click();
      document.querySelector('#rule-patterns').value = '^const built = ';
      document.querySelector('#rule-blank-lines').click();
      document.querySelector('#rule-comments').click();
    });
    await waitFor(driver, () => document.querySelector('#rules-status'));
  }],
  // A conflict in the middle and changes taken from each side.
  merge: [['--merge', mergeBase, mergeLocal, mergeRemote, '--output', path.join(folder, 'merged.txt')], null, async (driver) => waitFor(driver, () => document.querySelector('.merge-line-current'))],
};

async function waitFor(driver, fn) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    if (await driver.executeScript(`return !!(${fn})()`).catch(() => false)) return;
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
}

// The zoom is the level the window remembers, read from its data folder at start.
const zoomedHome = path.join(folder, 'zoomed');
mkdirSync(path.join(zoomedHome, 'Zentrel'), { recursive: true });
writeFileSync(path.join(zoomedHome, 'Zentrel', 'zoom'), '2\n');

for (const theme of ['light', 'dark']) {
  for (const [name, [left, right, ready]] of Object.entries(pairs)) {
    if (only && !only.includes(name)) continue;
    for (const zoomed of [false, true]) {
      const env = { ...(theme === 'dark' ? { GTK_THEME: 'Adwaita:dark' } : {}), ...(zoomed ? { XDG_DATA_HOME: zoomedHome } : {}) };
      const app = await startZentrel({ args: ['--web-dir', webFolder(), ...(Array.isArray(left) ? left : left ? ['--left', left, '--right', right] : [])], env });
      try {
        for (const [width, height] of zoomed ? [[1280, 820]] : [[1280, 820], [900, 600]]) {
          await app.driver.manage().window().setRect({ width, height }).catch(() => {});
          await ready(app.driver);
          await new Promise((resolve) => setTimeout(resolve, 600));
          writeFileSync(path.join(output, `${name}-${zoomed ? 'zoom200' : `${width}x${height}`}-${theme}.png`), await app.driver.takeScreenshot(), 'base64');
        }
      } finally {
        await app.close();
      }
    }
  }
}
console.log(`screenshots in ${output}`);

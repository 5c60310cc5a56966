// How the pages hold up as inputs grow: the same page actions on a small and on a large
// input, in headless Chromium against `zentrel --stdio`. The page's own costs (drawing a
// scrolled-to window, stepping, rows in the DOM) should not grow with the input; the
// ratios large/small show that. Engine times are printed for context only.
//   node responsiveness.mjs ZENTREL PAGES_FOLDER WORK_FOLDER [rows]
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync, createWriteStream } from 'node:fs';
import path from 'node:path';
import { once } from 'node:events';
import { openHost, serveFolder } from '../../web/tools/page_host.mjs';

const [binary, pages, work, rowsText] = process.argv.slice(2);
const largeRows = Number(rowsText ?? 1_000_000);
const smallRows = 1_000;
mkdirSync(work, { recursive: true });

function makeDatabases(rows) {
  const left = path.join(work, `rows_${rows}_l.db`);
  const right = path.join(work, `rows_${rows}_r.db`);
  execFileSync('sqlite3', [left], {
    input: `DROP TABLE IF EXISTS t; CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b REAL);
WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ${rows}) INSERT INTO t SELECT x, 'v' || x, x * 0.5 FROM c;`,
  });
  execFileSync('cp', [left, right]);
  execFileSync('sqlite3', [right, "UPDATE t SET a = 'changed' WHERE id % 100 = 0; DELETE FROM t WHERE id % 500 = 1;"]);
  return { left, right };
}

async function makeJson(rows) {
  const files = [path.join(work, `elements_${rows}_a.json`), path.join(work, `elements_${rows}_b.json`)];
  for (const [side, file] of files.entries()) {
    const out = createWriteStream(file);
    out.write('[\n');
    for (let i = 0; i < rows; i++) {
      const value = side === 1 && i % 100 === 0 ? -1 : i * 2;
      if (!out.write(`  {"id": ${i}, "name": "item ${i}", "v": ${value}}${i < rows - 1 ? ',' : ''}\n`)) await once(out, 'drain');
    }
    out.end(']\n');
    await once(out, 'finish');
  }
  return { left: files[0], right: files[1] };
}

const { server, base } = await serveFolder(path.resolve(pages));
const query = ({ left, right }) => `?left=${encodeURIComponent(left)}&right=${encodeURIComponent(right)}`;
const timed = async (action) => {
  const start = performance.now();
  await action();
  return performance.now() - start;
};

async function measureDb(files) {
  const host = await openHost({ binary });
  const page = host.page;
  try {
    await page.goto(`${base}db.html${query(files)}`);
    await page.waitForSelector('#overview tr[data-left="t"]', { timeout: 600000 });
    await page.click('#tab-rows');
    const compare = await timed(async () => {
      await page.click('#compare-rows');
      await page.waitForSelector('.diff-row[data-seq="1"]', { timeout: 600000 });
    });
    const total = await page.evaluate(() => Number(document.querySelector('[data-row-filter="all"] .count').textContent.replace(/\D/g, '')));
    const middle = await timed(async () => {
      await page.evaluate(() => {
        const grid = document.querySelector('.row-grid');
        grid.scrollTop = grid.scrollHeight / 2;
      });
      await page.waitForFunction((half) => [...document.querySelectorAll('.diff-row')].some((row) => Number(row.dataset.seq) >= half * 0.9), total / 2);
    });
    await page.focus('.row-grid');
    const step = await timed(async () => {
      const before = await page.evaluate(() => document.querySelector('[data-segment="current"]')?.textContent ?? '');
      await page.keyboard.press('F7');
      await page.waitForFunction((text) => (document.querySelector('[data-segment="current"]')?.textContent ?? '') !== text, before);
    });
    const domRows = await page.evaluate(() => document.querySelectorAll('.vrow').length);
    return { compare, middle, step, domRows, total };
  } finally {
    await host.close();
  }
}

async function measureJson(files) {
  const host = await openHost({ binary });
  const page = host.page;
  try {
    await page.evaluate(() => 0);
    const open = await timed(async () => {
      await page.goto(`${base}data.html${query(files)}`);
      await page.waitForSelector('.tree-row[data-id="$"]', { timeout: 600000 });
    });
    const middle = await timed(async () => {
      await page.evaluate(() => {
        const outline = document.querySelector('.outline');
        outline.scrollTop = outline.scrollHeight / 2;
      });
      await page.waitForFunction(() => document.querySelectorAll('.tree-row:not(.loading)').length > 5 && !document.querySelector('.tree-row.loading') && document.querySelector('.outline').scrollTop > 0);
    });
    const step = await timed(async () => {
      await page.keyboard.press('F7');
      await page.waitForFunction(() => /Difference/.test(document.querySelector('[data-segment="current"]')?.textContent ?? ''));
    });
    const domRows = await page.evaluate(() => document.querySelectorAll('.vrow').length);
    return { open, middle, step, domRows };
  } finally {
    await host.close();
  }
}

const ms = (value) => `${value.toFixed(0)} ms`;
const ratio = (large, small) => (large / Math.max(small, 1)).toFixed(2);

console.log(`database page, ${smallRows} and ${largeRows} rows`);
const dbSmall = await measureDb(makeDatabases(smallRows));
const dbLarge = await measureDb(makeDatabases(largeRows));
console.log(`  engine compare + first page: ${ms(dbSmall.compare)} / ${ms(dbLarge.compare)}`);
console.log(`  scroll to the middle drawn:  ${ms(dbSmall.middle)} / ${ms(dbLarge.middle)}  ratio ${ratio(dbLarge.middle, dbSmall.middle)}`);
console.log(`  next difference (F7):        ${ms(dbSmall.step)} / ${ms(dbLarge.step)}  ratio ${ratio(dbLarge.step, dbSmall.step)}`);
console.log(`  rows in the DOM:             ${dbSmall.domRows} / ${dbLarge.domRows}  ratio ${ratio(dbLarge.domRows, dbSmall.domRows)}`);

console.log(`data page, arrays of ${smallRows} and ${largeRows} objects`);
const jsonSmall = await measureJson(await makeJson(smallRows));
const jsonLarge = await measureJson(await makeJson(largeRows));
console.log(`  engine open + first rows:    ${ms(jsonSmall.open)} / ${ms(jsonLarge.open)}`);
console.log(`  scroll to the middle drawn:  ${ms(jsonSmall.middle)} / ${ms(jsonLarge.middle)}  ratio ${ratio(jsonLarge.middle, jsonSmall.middle)}`);
console.log(`  next difference (F7):        ${ms(jsonSmall.step)} / ${ms(jsonLarge.step)}  ratio ${ratio(jsonLarge.step, jsonSmall.step)}`);
console.log(`  rows in the DOM:             ${jsonSmall.domRows} / ${jsonLarge.domRows}  ratio ${ratio(jsonLarge.domRows, jsonSmall.domRows)}`);
server.close();
writeFileSync(path.join(work, 'done'), '');

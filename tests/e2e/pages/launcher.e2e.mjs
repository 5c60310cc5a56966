// The launcher in the real window: the version from the engine, picking both sides with the
// (scripted) file dialog, the kinds recognised, starting each kind of comparison on its
// page, the recent list, and launch files deciding the page at once.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e, startZentrel } from '../harness.mjs';
import { By, click, fixtureFolder, screenshot, sqlite, textOf, waitForBanner, waitForSelector, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-launcher-e2e-');
const leftDb = path.join(folder, 'left.db');
const rightDb = path.join(folder, 'right.db');
sqlite(leftDb, 'CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, \'a\');');
sqlite(rightDb, 'CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, \'b\');');
const leftJson = path.join(folder, 'left.json');
const rightJson = path.join(folder, 'right.json');
writeFileSync(leftJson, '{"a": 1}');
writeFileSync(rightJson, '{"a": 2}');
const leftFolder = path.join(folder, 'src-a');
const rightFolder = path.join(folder, 'src-b');
mkdirSync(leftFolder);
mkdirSync(rightFolder);

const pageOf = (url) => new URL(url).pathname.replace(/^\//, '');
const queryOf = (url) => Object.fromEntries(new URL(url).searchParams);

async function typePath(driver, side, value) {
  const input = await driver.findElement(By.id(`${side}-path`));
  await input.clear();
  await input.sendKeys(value);
}

async function startFromLauncher(driver, kind, left, right) {
  await driver.get('zentrel://app/index.html');
  await waitForSelector(driver, '#compare');
  if (kind) await click(driver, `.kind-card[data-kind="${kind}"]`);
  await typePath(driver, 'left', left);
  await typePath(driver, 'right', right);
  await click(driver, '#compare');
  await waitInPage(driver, () => !location.pathname.endsWith('index.html'), 'the compare page');
  return driver.getCurrentUrl();
}

await runE2e(
  'launcher picks, recognises and starts every kind',
  { args: ['--web-dir', webFolder()], dialogAnswers: [{ path: leftDb }, { path: rightDb }, { failure: 'error' }] },
  async ({ driver }) => {
    await waitForSelector(driver, '#compare');
    const version = await waitInPage(driver, () => /version \d/.test(document.getElementById('version').textContent) && document.getElementById('version').textContent, 'the version');
    assert.match(version, /version 0\.1\.0/);
    assert.equal(await driver.executeScript(() => document.getElementById('compare').disabled), true, 'Compare waits for both sides');

    // Both sides through the file dialog; the kinds show under the paths.
    await click(driver, '#left-browse');
    await waitInPage(driver, () => document.getElementById('left-path').value !== '', 'the left path');
    await click(driver, '#right-browse');
    await waitInPage(driver, () => document.getElementById('right-path').value !== '', 'the right path');
    assert.equal(await driver.executeScript(() => document.getElementById('left-path').value), leftDb);
    assert.match(await textOf(driver, '#left-kind'), /SQLite database/);
    assert.match(await textOf(driver, '#right-kind'), /SQLite database/);
    assert.equal(await driver.executeScript(() => document.querySelector('.kind-card[aria-checked="true"]').dataset.kind), 'database');
    await screenshot(driver, 'launcher');
    await click(driver, '#compare');
    await waitInPage(driver, () => location.pathname.endsWith('db.html'), 'the database page');
    assert.deepEqual(queryOf(await driver.getCurrentUrl()), { left: leftDb, right: rightDb });
    await waitForSelector(driver, '#overview tr[data-left="t"]');

    // Typed paths of each kind go to their page. The JSON engine opens typed paths; the file
    // bridge takes only paths chosen in the dialogs, and the other files do not exist, so
    // those comparisons fail: each page is left only once it has opened or said why not.
    const cases = [
      { kind: null, left: leftJson, right: rightJson, page: 'data.html', settled: '.tree-row', opens: true },
      { kind: 'folder', left: leftFolder, right: rightFolder, page: 'code.html', settled: '.banner.error', opens: false },
      { kind: null, left: path.join(folder, 'a.txt'), right: path.join(folder, 'b.md'), page: 'text.html', settled: '.banner.error', opens: false },
      { kind: null, left: path.join(folder, 'a.xlsx'), right: path.join(folder, 'b.xlsx'), page: 'workspace.html', settled: '.banner.error', opens: false },
      { kind: null, left: path.join(folder, 'a.parquet'), right: path.join(folder, 'b.csv'), page: 'db.html', settled: '.banner.error', opens: false },
    ];
    for (const testCase of cases) {
      const url = await startFromLauncher(driver, testCase.kind, testCase.left, testCase.right);
      assert.equal(pageOf(url), testCase.page, `${testCase.left} opens ${testCase.page}`);
      assert.deepEqual(queryOf(url), { left: testCase.left, right: testCase.right });
      await waitForSelector(driver, testCase.settled);
    }

    // Only the comparisons that opened are remembered, newest first.
    await driver.get('zentrel://app/index.html');
    await waitForSelector(driver, '.recent-item');
    const recent = await driver.executeScript(() => [...document.querySelectorAll('.recent-item')].map((item) => item.title));
    const opened = [...cases.filter((testCase) => testCase.opens).reverse(), { left: leftDb, right: rightDb }];
    assert.deepEqual(recent, opened.map((testCase) => `${testCase.left}\n${testCase.right}`));
    await screenshot(driver, 'launcher-recent');

    // A dialog that fails says so, with the way around it.
    await click(driver, '#left-browse');
    const banner = await waitForBanner(driver, 'error', 'The file dialog failed');
    assert.match(banner, /DIALOG_ERROR/);
    assert.match(banner, /Type or paste the path/);
  },
);

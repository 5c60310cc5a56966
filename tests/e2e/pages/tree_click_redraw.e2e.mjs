// A row pressed while the list redraws its rows (here the list is resized between the
// press and the release) still gets the click: the folder tree selects the file, and a
// double click on a folder still opens it.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e, sleep } from '../harness.mjs';
import { By, fixtureFolder, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-press-e2e-');
for (const side of ['left', 'right']) {
  for (const name of ['a.txt', 'b.txt', 'sub/c.txt']) {
    mkdirSync(path.dirname(path.join(folder, side, name)), { recursive: true });
    writeFileSync(path.join(folder, side, name), `${side} ${name}\n`);
  }
}

const row = (relative) => `.ftree-row[data-path="${relative}"]`;
let statusBarHeight = 40;
// Grows the status bar, so the list shrinks and draws its rows again.
const resizeList = (driver) => driver.executeScript((px) => (document.querySelector('.status-bar').style.minHeight = `${px}px`), (statusBarHeight += 20));

await runE2e('folder tree: a click survives rows redrawn during the press', { args: ['--web-dir', webFolder(), '--left', path.join(folder, 'left'), '--right', path.join(folder, 'right')] }, async ({ driver }) => {
  // The scan redraws the rows as it goes, and once more when it ends: the press waits for that.
  await waitInPage(driver, (selector) => document.querySelector(selector)?.dataset.status === 'different' && document.querySelector('.progress').hidden, 'the compared tree', undefined, row('b.txt'));
  // Proof that the press really met a redraw: the row marked during it is gone after it.
  const drawnAgain = () => waitInPage(driver, () => window.__rowsBefore && !window.__rowsBefore.isConnected, 'the rows drawn again');
  const markRows = () => driver.executeScript(() => (window.__rowsBefore = document.querySelector('.vlist-rows > .ftree-row')));

  // A redraw before the press (the window settling its size) only means finding the row again.
  for (let attempt = 0; ; attempt++) {
    try {
      await driver.actions().move({ origin: await driver.findElement(By.css(row('b.txt'))) }).press().perform();
      break;
    } catch (error) {
      if (error.name !== 'StaleElementReferenceError' || attempt === 5) throw error;
    }
  }
  await markRows();
  await resizeList(driver);
  await sleep(300);
  await driver.actions().release().perform();
  await waitInPage(driver, (selector) => document.querySelector(selector)?.getAttribute('aria-selected') === 'true', 'b.txt selected', undefined, row('b.txt'));
  await drawnAgain();

  const folderRow = await driver.findElement(By.css(row('sub')));
  const open = () => driver.executeScript((selector) => document.querySelector(selector)?.getAttribute('aria-expanded'), row('sub'));
  const before = await open();
  await driver.actions().doubleClick(folderRow).perform();
  await waitInPage(driver, (selector, before) => document.querySelector(selector)?.getAttribute('aria-expanded') !== before, 'the folder toggled', undefined, row('sub'), before);
  assert.notEqual(await open(), before);
});

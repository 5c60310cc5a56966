// The folder page's tools and "Show" choices in the real window: the tools fit one row at
// 1280 pixels, unticking kinds leaves only the others listed (a differing folder stays
// while it holds one), comparing by size and time (chosen in the Options panel) calls two
// equal-sized files of the same second the same though their bytes differ, and the times
// carry the time of day.
import assert from 'node:assert/strict';
import { mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, textOf, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-show-e2e-');
const left = path.join(folder, 'left');
const right = path.join(folder, 'right');
const files = {
  left: { 'src/edited.txt': 'aaa\n', 'src/gone.txt': 'gone\n', 'same.txt': 'same\n' },
  right: { 'src/edited.txt': 'bbb\n', 'added.txt': 'new\n', 'same.txt': 'same\n' },
};
const stamp = new Date('2026-03-04T15:47:30Z');
for (const [side, root] of [['left', left], ['right', right]]) {
  for (const [name, text] of Object.entries(files[side])) {
    mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    writeFileSync(path.join(root, name), text);
    utimesSync(path.join(root, name), stamp, stamp);
  }
}

const listed = (driver) => driver.executeScript(() => [...document.querySelectorAll('.ftree-row')].map((row) => row.dataset.path).join(' '));
const waitListed = (driver, expected, what) => waitInPage(driver, (expected) => [...document.querySelectorAll('.ftree-row')].map((row) => row.dataset.path).join(' ') === expected, what, undefined, expected);

await runE2e('folder page: show only some kinds, compare by size and time', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => document.querySelector('.ftree-row[data-path="src/edited.txt"]')?.dataset.status === 'different', 'the compared tree');
  // At 1280 pixels the tools fit in one row.
  await driver.manage().window().setRect({ width: 1280, height: 820 });
  await waitInPage(driver, () => innerWidth === 1280, 'a window 1280 wide');
  const rows = await driver.executeScript(() => new Set([...document.querySelectorAll('#folder-tools > :not(.spacer)')].map((tool) => Math.round(tool.getBoundingClientRect().top + tool.getBoundingClientRect().height / 2))).size);
  assert.equal(rows, 1, 'the folder tools in one row');
  assert.equal(await listed(driver), 'src src/edited.txt src/gone.txt added.txt same.txt');
  assert.match(await textOf(driver, '.ftree-row[data-path="same.txt"] .cell.side.left'), /\d{1,2}:\d{2}/, 'the time of day is shown');

  await click(driver, '#show-different');
  await click(driver, '#show-same');
  await waitListed(driver, 'src src/gone.txt added.txt', 'only the one-sided files and the folder holding one');
  await click(driver, '#show-rightOnly');
  await waitListed(driver, 'src src/gone.txt', 'only the left-only file');
  await click(driver, '#show-different');
  await click(driver, '#show-rightOnly');
  await click(driver, '#show-same');

  // Equal size, the same second, other bytes: the quick way takes them for the same. The
  // choice waits in the Options panel, which opens under its button.
  await click(driver, '#folder-options');
  await waitInPage(driver, () => document.querySelector('#folder-options-panel').matches(':popover-open') && document.activeElement?.id === 'compare-by', 'the options open, the first choice focused');
  await driver.executeScript(() => {
    const select = document.querySelector('#compare-by');
    select.value = 'sizeTime';
    select.dispatchEvent(new Event('change'));
  });
  await waitInPage(driver, () => document.querySelector('.ftree-row[data-path="src/edited.txt"]')?.dataset.status === 'same', 'the edited file taken for the same');
  assert.match(await textOf(driver, '.status-bar [data-segment="counts"]'), /compared by size and time/);
});

// The text page in the real window: a CRLF and an LF file that differ in case, white space
// and one word; the text options take the differences away one by one, long lines wrap,
// and the comparison is exported as a unified diff to a file chosen in the save dialog.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, pressKeys, screenshot, textOf, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-text-e2e-');
const left = path.join(folder, 'left.txt');
const right = path.join(folder, 'right.txt');
const exported = path.join(folder, 'out.diff');
const long = 'a long line '.repeat(30);
writeFileSync(left, ['Alpha', 'one', 'two', 'beta  gamma', 'three', 'four', 'delta', long, 'five', ''].join('\r\n'));
writeFileSync(right, ['alpha', 'one', 'two', 'beta gamma', 'three', 'four', 'delta changed', long, 'five', ''].join('\n'));

const changes = (driver) => driver.executeScript(() => Number(document.querySelector('#merge')?.parentElement?.dataset.changes ?? -1));
async function waitChanges(driver, count, what) {
  await waitInPage(driver, (count) => Number(document.querySelector('.diff-area')?.dataset.changes ?? -1) === count && document.querySelector('.progress')?.hidden, what, undefined, count);
}

await runE2e('text page: options, wrapping and unified export', { args: ['--web-dir', webFolder(), '--left', left, '--right', right], dialogAnswers: [{ path: exported }] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('text.html'), 'the text page');
  // Every line ends differently, so the whole text is one change until line endings are ignored.
  await waitChanges(driver, 1, 'one change over every line');
  await waitForBanner(driver, 'info', 'Left uses CRLF, right LF');
  assert.ok(await driver.executeScript(() => !!document.querySelector('.cm-merge-a .cm-content.cm-lineWrapping')), 'long lines wrap');
  await click(driver, '#ignore-line-endings');
  await waitChanges(driver, 3, 'three changes with line endings ignored');
  await screenshot(driver, 'text-options');
  await click(driver, '#ignore-case');
  await waitChanges(driver, 2, 'two changes with case ignored');
  await click(driver, '#ignore-whitespace');
  await waitChanges(driver, 1, 'one change with white space ignored');
  assert.match(await textOf(driver, '.status-bar [data-segment="counts"]'), /1 change/);

  // Stepping lands on the remaining change: the "delta" line.
  await driver.executeScript(() => document.querySelector('.cm-merge-b .cm-content').focus());
  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => /Change 1 of 1/.test(document.querySelector('.status-bar [data-segment="current"]')?.textContent ?? ''), 'the current change');
  const line = await driver.executeScript(() => document.querySelector('.cm-merge-b .cm-activeLine')?.textContent);
  assert.equal(line, 'delta changed');

  // The export asks for a file; the diff is written there (or, where this program cannot
  // write a chosen file, put on the clipboard with a note saying so).
  await click(driver, '#export-diff');
  const banner = await waitInPage(driver, () => document.querySelector('.banner[data-key="export"], .banner[data-key="error:Could not export the diff"]')?.textContent ?? null, 'the export result');
  if (/Exported the diff/.test(banner)) {
    const text = readFileSync(exported, 'utf8');
    assert.match(text, /^--- a\/left\.txt\n\+\+\+ b\/right\.txt\n@@ /);
    assert.match(text, /\n-delta\n\+delta changed\n/);
  } else {
    assert.match(banner, /not written/);
    assert.equal(existsSync(exported), false);
  }
  assert.ok((await changes(driver)) >= 0);
});

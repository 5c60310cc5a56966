// Swapping the sides of a text comparison in the real window, with an unsaved edit: the
// page asks first; after "Don't save" it opens again with the files the other way round
// and the edit is gone from disk and view.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-swap-text-e2e-');
const left = path.join(folder, 'old.txt');
const right = path.join(folder, 'new.txt');
writeFileSync(left, 'alpha\nbeta\n');
writeFileSync(right, 'alpha\nBETA\n');
const linesOf = (selector) => [...document.querySelectorAll(selector)].map((line) => line.textContent).join('|');

await runE2e('text page: swap asks about unsaved edits, then exchanges the files', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => document.querySelector('.diff-area')?.dataset.changes === '1', 'one change');
  await driver.findElement(By.css('.cm-merge-a .cm-content')).sendKeys('typed ');
  await click(driver, '#swap');
  await click(driver, '#leave-discard');
  await waitInPage(driver, () => [...document.querySelectorAll('.cm-merge-a .cm-line')].map((line) => line.textContent).join('|') === 'alpha|BETA|', 'the new file on the left');
  assert.equal(await driver.executeScript(linesOf, '.cm-merge-b .cm-line'), 'alpha|beta|');
  assert.equal(readFileSync(left, 'utf8'), 'alpha\nbeta\n', 'the discarded edit was not written');
});

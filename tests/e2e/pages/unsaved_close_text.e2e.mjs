// Closing the window as a window manager does, with an edit not saved yet, in the real
// window: the text page asks in its own dialog naming the unsaved side; Cancel keeps the
// window and the edit, the brand link asks the same way, and "Save right" writes the file
// before the window closes.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { runE2e, sleep } from '../harness.mjs';
import { click, fixtureFolder, waitInPage, webFolder, windowManager } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-close-text-e2e-');
const left = path.join(folder, 'todo_v1.txt');
const right = path.join(folder, 'todo_v2.txt');
writeFileSync(left, 'milk\nbread\n');
writeFileSync(right, 'milk\nbutter\n');

const dialogText = (driver) => waitInPage(driver, () => document.querySelector('dialog[open]')?.textContent ?? null, 'the page asking about the unsaved edit');

await runE2e('text page: closing the window asks before the edit is lost', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver, display }) => {
  const wm = windowManager(display);
  await waitInPage(driver, () => document.querySelector('.diff-area')?.dataset.changes === '1', 'the comparison');
  await driver.findElement(By.css('.cm-merge-b .cm-content')).click();
  await driver.findElement(By.css('.cm-merge-b .cm-content')).sendKeys('jam ');
  await waitInPage(driver, () => /Unsaved: right/.test(document.querySelector('.status-bar [data-segment="unsaved"]')?.textContent ?? ''), 'the unsaved edit');

  wm.close('Zentrel');
  assert.match(await dialogText(driver), /The right side has unsaved changes/);
  await click(driver, '#leave-cancel');
  await sleep(500);
  assert.ok(wm.exists('Zentrel'), 'Cancel keeps the window');
  assert.ok(await driver.executeScript(() => document.querySelector('.cm-merge-b .cm-content').textContent.includes('jam')), 'and the edit');

  await click(driver, '.top-bar .brand a');
  assert.match(await dialogText(driver), /leave this comparison/);
  await click(driver, '#leave-cancel');
  assert.ok(await driver.executeScript(() => location.pathname.endsWith('text.html')), 'Cancel stays on the page');

  wm.close('Zentrel');
  await dialogText(driver);
  // The window may go while the click is still being answered.
  await driver.findElement(By.css('#leave-save')).click().catch(() => {});
  const deadline = Date.now() + 30000;
  while (wm.exists('Zentrel') && Date.now() < deadline) await sleep(100);
  assert.equal(wm.exists('Zentrel'), false, 'the window closes once the side is saved');
  assert.match(readFileSync(right, 'utf8'), /jam /);
  assert.equal(readFileSync(left, 'utf8'), 'milk\nbread\n');
});

// Moved blocks in the real window: a function moved from the top of a file to its end,
// and one line changed besides. Both places wear the move marks with a link each; the
// link brings the other place forward; F7 stops once at the move and once at the change;
// the counts say "moved"; copying the move to the right moves the block there.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { runE2e } from '../harness.mjs';
import { fixtureFolder, pressChord, pressKeys, screenshot, textOf, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-moved-e2e-');
const left = path.join(folder, 'tools_v1.txt');
const right = path.join(folder, 'tools_v2.txt');
const moved = ['def parse(text):', '    fields = text.split(",")', '    return [field.strip() for field in fields]'];
const stay = Array.from({ length: 30 }, (_, index) => `line ${index + 1}`);
writeFileSync(left, [...moved, ...stay, ''].join('\n'));
const changed = [...stay];
changed[20] = 'line 21 edited';
writeFileSync(right, [...changed, ...moved, ''].join('\n'));

const status = (driver, segment) => textOf(driver, `.status-bar [data-segment="${segment}"]`);

await runE2e('text page: a moved block is shown, stepped and carried across as a move', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => document.querySelector('.diff-area')?.dataset.moves === '1', 'one moved block');
  assert.match(await status(driver, 'counts'), /^1 change · 1 moved$/);
  const marked = await driver.executeScript(() => ['a', 'b'].map((side) => document.querySelectorAll(`.cm-merge-${side} .cm-line.zt-moved-line`).length));
  assert.deepEqual(marked, [3, 3], 'the three lines marked on both sides');
  assert.equal(await textOf(driver, '.cm-merge-a .zt-move-link'), '⇄ moved to line 31');
  // The legend names the move colour, with the links' symbol.
  assert.equal(await textOf(driver, '.status-bar .legend [data-status="moved"]'), '⇄moved');
  assert.equal(await driver.executeScript(() => {
    const [legend, line] = [document.querySelector('.status-bar .legend [data-status="moved"]'), document.querySelector('.cm-merge-a .zt-moved-line')];
    return getComputedStyle(legend).backgroundColor === getComputedStyle(line).backgroundColor;
  }), true, 'the legend wears the colour of the moved lines');
  await screenshot(driver, 'text-moved');

  // The left link: the right place comes into view with the cursor on its first line.
  await driver.findElement(By.css('.cm-merge-a .zt-move-link')).click();
  await waitInPage(driver, () => /^Moved block 1 of 2$/.test(document.querySelector('.status-bar [data-segment="current"]')?.textContent ?? ''), 'the move as the current stop');
  await waitInPage(driver, () => {
    const line = document.querySelector('.cm-merge-b .cm-activeLine');
    const scroller = document.querySelector('.cm-mergeView').getBoundingClientRect();
    const box = line?.getBoundingClientRect();
    return line?.textContent.startsWith('def parse(text):') && box.top >= scroller.top && box.bottom <= scroller.bottom;
  }, 'the right place in view');

  // Stepping from inside the move: the edited line, then round to the move; two stops only.
  await driver.findElement(By.css('.cm-merge-a .cm-content')).click();
  await pressChord(driver, Key.CONTROL, Key.HOME);
  const stops = [];
  for (let step = 0; step < 4; step++) {
    await pressKeys(driver, Key.F7);
    stops.push(await status(driver, 'current'));
  }
  assert.deepEqual(stops, ['Change 2 of 2', 'Moved block 1 of 2', 'Change 2 of 2', 'Moved block 1 of 2']);

  // Copying the move to the right carries the block up there: only the edited line is left.
  await pressChord(driver, Key.ALT, Key.ARROW_RIGHT);
  await waitInPage(driver, () => document.querySelector('.diff-area')?.dataset.moves === '0', 'no move left');
  const rightLines = await driver.executeScript(() => [...document.querySelectorAll('.cm-merge-b .cm-line')].slice(0, 4).map((line) => line.textContent));
  assert.equal(await driver.executeScript(() => document.querySelectorAll('.zt-move-link').length), 0, 'the links went with the move');
  assert.deepEqual(rightLines, [...moved, 'line 1']);
  assert.match(await status(driver, 'counts'), /^1 change$/);
  assert.match(await status(driver, 'unsaved'), /right/);
});

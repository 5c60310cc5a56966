// Files dragged from a file manager onto a compare page in the real window: while one file
// hovers over the right half the page marks that half, let go it replaces the right side
// (the new file readable through the file bridge, as a picked one would be); two files
// dropped are both sides and open on the page of their kind.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { dragFiles } from './file_manager_drag.mjs';
import { fixtureFolder, screenshot, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-side-drop-e2e-');
const file = (name, text) => {
  writeFileSync(path.join(folder, name), text);
  return path.join(folder, name);
};
const left = file('old.txt', 'alpha\nbeta\n');
const right = file('new.txt', 'alpha\nBETA\n');
const dropped = file('dropped.txt', 'alpha\nbeta\ngamma\n');
const leftJson = file('left.json', '{"port": 8080}');
const rightJson = file('right.json', '{"port": 8081}');
const linesOf = (selector) => [...document.querySelectorAll(selector)].map((line) => line.textContent).join('|');
const sides = () => Object.fromEntries(new URLSearchParams(location.search));

await runE2e('compare pages take files dropped from a file manager as their sides', { args: ['--web-dir', webFolder(), left, right] }, async ({ driver, display }) => {
  await waitInPage(driver, () => document.querySelector('.diff-area')?.dataset.changes === '1', 'the text page on the two launch files');
  // Clear of the drag source's window in the corner.
  const place = { x: 200, y: 40, width: 1000, height: 700 };
  await driver.manage().window().setRect(place);
  const overRightHalf = { x: place.x + 750, y: place.y + 400 };

  await dragFiles(display, [dropped], overRightHalf, async () => {
    const hover = await driver.executeScript(() => ({ target: document.body.classList.contains('drop-target'), side: document.body.dataset.dropSide }));
    assert.deepEqual(hover, { target: true, side: 'right' });
    await screenshot(driver, 'side-drop-hover');
  });
  await waitInPage(driver, (expected) => document.querySelector('.diff-area') && [...document.querySelectorAll('.cm-merge-b .cm-line')].map((line) => line.textContent).join('|') === expected, 'the dropped file on the right', undefined, 'alpha|beta|gamma|');
  assert.deepEqual(await driver.executeScript(sides), { left, right: dropped });
  assert.equal(await driver.executeScript(linesOf, '.cm-merge-a .cm-line'), 'alpha|beta|');

  await dragFiles(display, [leftJson, rightJson], { x: place.x + 100, y: place.y + 400 });
  await waitInPage(driver, () => location.pathname.endsWith('data.html'), 'the data page for two JSON files');
  assert.deepEqual(await driver.executeScript(sides), { left: leftJson, right: rightJson });
});

// The folders and code page in the real window: two folders with nested differences, a
// binary pair, hiding equal entries, stepping, a code pair opened, edited and saved, a
// change copied across, a folder copied to the other side and a file moved to the Trash.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, pressChord, pressKeys, screenshot, textOf, waitForBanner, waitForSelector, waitInPage, webFolder } from './page_helpers.mjs';

async function waitForFile(file, pattern, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const text = readFileSync(file, 'utf8');
    if (pattern.test(text)) return;
    if (Date.now() > deadline) assert.match(text, pattern);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const folder = fixtureFolder('zentrel-code-e2e-');
const left = path.join(folder, 'left');
const right = path.join(folder, 'right');
const files = {
  left: {
    'src/main.c': 'int main() {\n  return 0;\n}\n',
    'src/lib/util.py': 'def f(x):\n    return x\n',
    'src/lib/same.txt': 'same\n',
    'old/gone.txt': 'gone\n',
    'logo.bin': 'PNG\0\x01\x02',
    '.git/HEAD': 'ref: left\n',
    README: 'readme\n',
  },
  right: {
    'src/main.c': 'int main() {\n  puts("hi");\n  return 1;\n}\n',
    'src/lib/util.py': 'def f(x):\n    return x * 2\n',
    'src/lib/same.txt': 'same\n',
    'assets/new.txt': 'new\n',
    'logo.bin': 'PNG\0\x01\x03',
    '.git/HEAD': 'ref: right\n',
    README: 'readme\n',
  },
};
for (const [side, root] of [['left', left], ['right', right]]) {
  for (const [name, text] of Object.entries(files[side])) {
    mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    writeFileSync(path.join(root, name), text, 'latin1');
  }
}

const row = (relative) => `.ftree-row[data-path="${relative}"]`;
const statusOf = (driver, relative) => driver.executeScript((selector) => document.querySelector(selector)?.dataset.status ?? null, row(relative));

await runE2e('code page: folder tree, code view with edit and save, copy and delete', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('code.html'), 'the code page');
  await waitInPage(driver, (selector) => document.querySelector(selector)?.dataset.status === 'different', 'the compared tree', undefined, row('src/lib/util.py'));
  const expected = {
    src: 'different',
    'src/lib': 'different',
    'src/main.c': 'different',
    'src/lib/same.txt': 'same',
    'old/gone.txt': 'leftOnly',
    old: 'leftOnly',
    assets: 'rightOnly',
    'logo.bin': 'binary',
    README: 'same',
  };
  for (const [relative, status] of Object.entries(expected)) assert.equal(await statusOf(driver, relative), status, relative);
  assert.equal(await statusOf(driver, '.git'), null, '.git is ignored by default');
  assert.match(await textOf(driver, '.status-bar [data-segment="counts"]'), /5 differing files/);
  await screenshot(driver, 'code-tree');

  // Hide same leaves out equal files; F7 walks the differences in tree order.
  await click(driver, '#hide-same');
  await waitInPage(driver, (selector) => !document.querySelector(selector), 'same.txt to be hidden', undefined, row('src/lib/same.txt'));
  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => document.querySelector('.ftree-row[aria-selected="true"]')?.dataset.path === 'assets', 'the first difference');
  assert.match(await textOf(driver, '.status-bar [data-segment="current"]'), /Difference 1 of 5/);

  // The binary pair is reported as binary, not shown as text.
  await click(driver, row('logo.bin'));
  await click(driver, '#open-pair');
  await waitForSelector(driver, '#binary-note');
  assert.match(await textOf(driver, '#binary-note'), /binary data/);
  await click(driver, '#back-to-folders');
  assert.equal(await driver.executeScript(() => document.querySelectorAll('.status-bar .legend').length), 1, 'one legend at a time');

  // The code pair: one change, edited on the right and saved after the confirmation.
  await click(driver, row('src/main.c'));
  await click(driver, '#open-pair');
  await waitInPage(driver, () => document.querySelector('#diff-area')?.dataset.changes === '1', 'the code view with one change');
  // The legend follows the view: a file pair's statuses here, the tree's again on the way back.
  const legendStatuses = () => driver.executeScript(() => [...document.querySelectorAll('.status-bar .legend .badge')].map((badge) => badge.dataset.status).join(' '));
  assert.equal(await legendStatuses(), 'same changed leftOnly rightOnly moved');
  assert.ok(await driver.executeScript(() => !!document.querySelector('.cm-merge-b .tok-keyword, .cm-merge-b span[class^="ͼ"]')), 'syntax colours');
  await driver.executeScript(() => {
    const view = document.querySelector('.cm-merge-b .cm-content');
    view.focus();
  });
  await pressChord(driver, Key.CONTROL, Key.END);
  await pressKeys(driver, '// edited');
  await waitInPage(driver, () => /unsaved/.test(document.querySelector('.top-bar [data-side="right"]')?.textContent ?? ''), 'the right side to be unsaved');
  await pressChord(driver, Key.CONTROL, 's');
  const question = await waitInPage(driver, () => document.querySelector('dialog[open]')?.textContent, 'the save confirmation');
  assert.ok(question.includes(path.join(right, 'src/main.c')) || question.includes(`${right}/src/main.c`));
  await click(driver, '#confirm-ok');
  await waitForBanner(driver, 'ok', 'Saved main.c');
  assert.equal(readFileSync(path.join(right, 'src/main.c'), 'utf8'), 'int main() {\n  puts("hi");\n  return 1;\n}\n// edited');

  // Copy the change to the right: the right file becomes the left one, then it is saved.
  await driver.executeScript(() => document.querySelector('.cm-merge-a .cm-content').focus());
  await pressKeys(driver, Key.F7);
  await waitInPage(driver, () => /Change 1 of/.test(document.querySelector('.status-bar [data-segment="current"]')?.textContent ?? ''), 'the current change');
  await click(driver, '#copy-right');
  const rightText = () => driver.executeScript(() => document.querySelector('.cm-merge-b .cm-content').textContent);
  await waitInPage(driver, () => !document.querySelector('.cm-merge-b .cm-content').textContent.includes('puts'), 'the copied change');
  // Undo brings the right side's own lines back, redo the copy.
  await click(driver, '#undo');
  await waitInPage(driver, () => document.querySelector('.cm-merge-b .cm-content').textContent.includes('puts'), 'the undone copy');
  await click(driver, '#redo');
  assert.ok(!(await rightText()).includes('puts'));
  await click(driver, '#save-right');
  await click(driver, '#confirm-ok');
  // The first save's "Saved main.c" banner may still be up, so wait for the file itself.
  await waitForFile(path.join(right, 'src/main.c'), /^int main\(\) \{\n {2}return 0;\n\}\n/);
  await screenshot(driver, 'code-view');
  await pressKeys(driver, Key.ESCAPE);
  await waitForSelector(driver, '#tree-pane:not([hidden])');
  assert.equal(await legendStatuses(), 'same different leftOnly rightOnly renamed unavailable');

  // A file only on the left opens against an empty right side.
  await click(driver, row('old/gone.txt'));
  await click(driver, '#open-pair');
  await waitInPage(driver, () => document.querySelector('#diff-area')?.dataset.changes === '1', 'the one-sided file');
  assert.equal(await driver.executeScript(() => document.querySelector('.cm-merge-a .cm-content').textContent), 'gone');
  await click(driver, '#back-to-folders');
  await waitInPage(driver, () => !document.querySelector('#tree-pane').hidden && document.querySelector('.progress').hidden, 'the tree again');

  // A folder only on the right is copied to the left; a left-only file goes to the Trash.
  await click(driver, '#hide-same');
  await click(driver, row('assets'));
  await click(driver, '#copy-entry-left');
  await click(driver, '#confirm-ok');
  await waitForBanner(driver, 'ok', 'Copied to the left');
  assert.equal(readFileSync(path.join(left, 'assets/new.txt'), 'utf8'), 'new\n');
  await waitInPage(driver, (selector) => document.querySelector(selector)?.dataset.status === 'same', 'the copied folder to be the same', undefined, row('assets'));
  await click(driver, row('old'));
  // Deleting waits in its menu, one button a side.
  await click(driver, '#delete-entry');
  await click(driver, '#delete-left');
  const deletion = await waitInPage(driver, () => document.querySelector('dialog[open]')?.textContent, 'the delete confirmation');
  assert.match(deletion, /Trash/);
  await click(driver, '#confirm-ok');
  await waitForBanner(driver, 'ok', 'Moved to the Trash');
  assert.equal(existsSync(path.join(left, 'old')), false);
  await waitInPage(driver, (selector) => !document.querySelector(selector), 'the deleted folder to leave the tree', undefined, row('old'));
});

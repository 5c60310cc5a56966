// A folder launched against a file, in the real window: the page says what is wrong ("the
// left side is a folder and the right side a file") instead of "File not found", on the
// data page that a JSON file leads to and on the code page that the launcher offers.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { fixtureFolder, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-folder-file-e2e-');
const left = path.join(folder, 'exports');
const right = path.join(folder, 'export.json');
mkdirSync(left);
writeFileSync(right, '{"a": 1}\n');
const kSaid = 'The left side is a folder and the right side a file: choose two files or two folders.';
const emptyText = (driver) => waitInPage(driver, () => document.querySelector('.empty:not([hidden])')?.textContent ?? null, 'the empty state');

await runE2e('a folder against a file is named as such', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('data.html'), 'the data page');
  const onData = await emptyText(driver);
  assert.ok(onData.includes(kSaid), onData);
  assert.doesNotMatch(onData, /File not found/);
  assert.equal(await driver.executeScript(() => document.querySelector('.tool-row').hidden), true, 'no tools that cannot work');

  const code = new URL('code.html', await driver.getCurrentUrl());
  await driver.get(code.href);
  const onCode = await emptyText(driver);
  assert.ok(onCode.includes(kSaid), onCode);
});

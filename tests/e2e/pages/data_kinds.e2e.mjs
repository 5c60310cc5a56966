// Errors that say what is wrong, in the real window: a SQLite database against a JSON
// document is named as two kinds that cannot be compared (no engine error about JSON
// syntax), the tools that cannot work are gone, and the way back is offered.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { fixtureFolder, sqlite, textOf, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-kinds-e2e-');
const left = path.join(folder, 'shop.db');
const right = path.join(folder, 'shop.json');
sqlite(left, 'CREATE TABLE items(id INTEGER PRIMARY KEY);');
writeFileSync(right, '{"items": []}\n');

await runE2e('data page: files of two kinds are named as such', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  const text = await waitInPage(driver, () => document.querySelector('.empty:not([hidden])')?.textContent ?? null, 'the empty state');
  assert.match(text, /The left file is a SQLite database, the right a JSON document: they cannot be compared as one kind/);
  assert.doesNotMatch(text, /parse error|unescaped/i);
  assert.equal(await driver.executeScript(() => document.querySelector('.tool-row').hidden), true, 'no tools that cannot work');
  assert.equal(await driver.executeScript(() => !!document.querySelector('.empty:not([hidden]) a[href="index.html"]')), true, 'the way back to the launcher');
  assert.doesNotMatch((await textOf(driver, 'body')) ?? '', /compare it as text/);
});

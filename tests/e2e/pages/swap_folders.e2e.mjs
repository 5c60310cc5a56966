// Swapping the sides of a folder comparison in the real window: the page opens again with
// the right folder on the left, a file only on the left now only on the right, and the
// launch paths needed no dialog to change places.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, textOf, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-swap-e2e-');
const left = path.join(folder, 'before');
const right = path.join(folder, 'after');
mkdirSync(left);
mkdirSync(right);
writeFileSync(path.join(left, 'gone.txt'), 'gone\n');
writeFileSync(path.join(left, 'same.txt'), 'same\n');
writeFileSync(path.join(right, 'same.txt'), 'same\n');

const statusOf = (driver, name) => waitInPage(driver, (name) => document.querySelector(`.ftree-row[data-path="${name}"]`)?.dataset.status, `the status of ${name}`, undefined, name);

await runE2e('folder page: the swap button exchanges the sides', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  assert.equal(await statusOf(driver, 'gone.txt'), 'leftOnly');
  assert.match(await textOf(driver, '.side-card.left'), /before/);
  await click(driver, '#swap');
  await waitInPage(driver, () => /after/.test(document.querySelector('.side-card.left')?.textContent ?? ''), 'the right folder on the left');
  assert.equal(await statusOf(driver, 'gone.txt'), 'rightOnly');
  assert.match(await textOf(driver, '.side-card.right'), /before/);
  assert.equal(await driver.executeScript(() => document.querySelector('.banner.error')), null, 'no refusal shown');
});

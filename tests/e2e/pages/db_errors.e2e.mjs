// A database file that does not exist: the database page shows the engine's message and
// code, with a way to try again or choose other files.
import assert from 'node:assert/strict';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { fixtureFolder, sqlite, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-db-errors-e2e-');
const missing = path.join(folder, 'missing.db');
const right = path.join(folder, 'right.db');
sqlite(right, 'CREATE TABLE t(id INTEGER PRIMARY KEY);');

await runE2e('database page shows a missing file clearly', { args: ['--web-dir', webFolder(), '--left', missing, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('db.html'), 'the database page');
  const banner = await waitForBanner(driver, 'error', 'Could not open the databases');
  assert.ok(banner.includes(`Left database file not found: ${missing}`), banner);
  assert.match(banner, /FILE_NOT_FOUND/);
  assert.equal(await driver.executeScript(() => !!document.querySelector('.empty:not([hidden]) a[href="index.html"]')), true, 'a way back to the launcher');
});

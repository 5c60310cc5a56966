// After Apply on the database page, in the real window: the migration preview, the
// overview and the status bar show the files as they are now, without pressing Preview.
import assert from 'node:assert/strict';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, sqlite, textOf, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-apply-e2e-');
const leftDb = path.join(folder, 'shop_v1.db');
const rightDb = path.join(folder, 'shop_v2.db');
sqlite(leftDb, "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO items VALUES (1, 'pen'), (2, 'ink'); CREATE TABLE notes(id INTEGER PRIMARY KEY);");
sqlite(rightDb, "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO items VALUES (1, 'pencil');");

await runE2e('database page: apply refreshes the preview and the overview', { args: ['--web-dir', webFolder(), '--left', leftDb, '--right', rightDb] }, async ({ driver }) => {
  await waitInPage(driver, () => document.querySelectorAll('#overview tbody tr').length === 2, 'the overview');
  await click(driver, '#tab-migration');
  await waitInPage(driver, () => /[1-9]\d* statements?/.test(document.getElementById('migration-stats').textContent), 'a script with statements');
  const before = await textOf(driver, '#migration-stats');
  await click(driver, '#apply-sync');
  await click(driver, '#confirm-ok');
  await waitForBanner(driver, 'ok', 'Backup:');
  const after = await waitInPage(driver, (before) => {
    const text = document.getElementById('migration-stats').textContent;
    return text !== before && !/Building/.test(text) ? text : null;
  }, 'the preview of the synced files', undefined, before);
  assert.match(after, /^0 statements.*already matches/);
  assert.equal(await driver.executeScript(() => document.getElementById('migration-sql').textContent.includes('INSERT')), false);
  assert.match(await textOf(driver, '.status-bar [data-segment="tables"]'), /2 tables · 0 different · 0 left only/);
});

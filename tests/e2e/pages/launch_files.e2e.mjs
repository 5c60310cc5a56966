// Launch files decide the page at once: the launcher, opened with two files, goes straight
// to the page for their kind with both paths.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { fixtureFolder, waitForSelector, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-launch-e2e-');
const left = path.join(folder, 'one.json');
const right = path.join(folder, 'two.json');
writeFileSync(left, '{"k": [1, 2]}');
writeFileSync(right, '{"k": [1, 3]}');

await runE2e('launch files route the launcher to their page', { args: ['--web-dir', webFolder(), '--page', 'index.html', '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('data.html'), 'the data page');
  const query = Object.fromEntries(new URL(await driver.getCurrentUrl()).searchParams);
  assert.deepEqual(query, { left, right });
  await waitForSelector(driver, '.tree-row[data-id="$.k"]');
});

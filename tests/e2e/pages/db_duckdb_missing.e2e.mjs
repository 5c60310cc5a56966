// Columnar files while the DuckDB runtime cannot be found: a program copied to a folder
// without libduckdb.so (its window library beside it) shows DUCKDB_MISSING with where to
// place the library.
import assert from 'node:assert/strict';
import { copyFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e, zentrelBinary } from '../harness.mjs';
import { fixtureFolder, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-duckdb-missing-e2e-');
const pages = webFolder();
const lonely = path.join(folder, 'zentrel');
copyFileSync(zentrelBinary(), lonely);
copyFileSync(path.join(path.dirname(zentrelBinary()), 'libzentrel-window.so'), path.join(folder, 'libzentrel-window.so'));
process.env.ZENTREL_BINARY = lonely;
const left = path.join(folder, 'left.csv');
const right = path.join(folder, 'right.csv');
writeFileSync(left, 'a\n1\n');
writeFileSync(right, 'a\n2\n');

await runE2e('database page without the DuckDB runtime', { args: ['--web-dir', pages, '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('db.html'), 'the database page');
  const banner = await waitForBanner(driver, 'error', 'The DuckDB runtime is missing');
  assert.match(banner, /DUCKDB_MISSING/);
  assert.match(banner, /libduckdb\.so/);
});

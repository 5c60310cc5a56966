// A document that is not JSON: the data page says which side failed, with the parser's
// message, the place of the first bad byte and what to do, instead of an empty outline.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { fixtureFolder, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-data-errors-e2e-');
const left = path.join(folder, 'good.json');
const right = path.join(folder, 'broken.json');
writeFileSync(left, '{"a": 1}');
writeFileSync(right, '{\n  "a": 1,,\n}\n');

await runE2e('data page shows a parse error clearly', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('data.html'), 'the data page');
  const banner = await waitForBanner(driver, 'error', 'The right document could not be read');
  assert.match(banner, /PARSE_ERROR/);
  assert.match(banner, /not valid JSON/);
  // The second comma is the first byte no JSON text could have there.
  assert.match(banner, /line 2, column 10 \(byte 11\)/);
  assert.match(banner, /Fix the text at the position named above/);
  assert.equal(await driver.executeScript(() => !!document.querySelector('.empty:not([hidden]) button.primary')), true, 'a way to try again');
});

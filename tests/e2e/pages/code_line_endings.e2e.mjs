// The code view in the real window on a CRLF and an LF copy of the same source: it offers
// "Ignore line endings", turns it on by itself because nothing else differs, says so, and
// shows every line as changed again when it is turned off.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-eol-e2e-');
const left = path.join(folder, 'main_windows.c');
const right = path.join(folder, 'main_unix.c');
const lines = ['#include <stdio.h>', 'int main(void) {', '  puts("hi");', '  return 0;', '}', ''];
writeFileSync(left, lines.join('\r\n'));
writeFileSync(right, lines.join('\n'));

await runE2e('code view: line endings alone are ignored by default', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('code.html') && document.querySelector('#diff-area')?.dataset.changes !== undefined, 'the code view');
  const note = await waitForBanner(driver, 'info', 'Only the line endings differ');
  assert.match(note, /Left uses CRLF, right LF/);
  assert.equal(await driver.executeScript(() => document.querySelector('#ignore-line-endings').checked), true);
  assert.equal(await driver.executeScript(() => document.querySelector('#diff-area').dataset.changes), '0');
  await click(driver, '#ignore-line-endings');
  await waitInPage(driver, () => document.querySelector('#diff-area').dataset.changes === '1' && document.querySelector('.progress').hidden, 'every line changed once line endings count');
});

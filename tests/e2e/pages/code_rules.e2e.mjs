// Ignore rules in the real window, on two JavaScript files that differ in a build stamp,
// blank lines, comments and one real line: a bad regular expression is named and changes
// nothing, each rule then hides its differences until only the real one is left, the
// status bar counts the rules and what they hide, and the rules are still on after a reload.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, pressChord, screenshot, textOf, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-rules-e2e-');
const left = path.join(folder, 'sum_v1.js');
const right = path.join(folder, 'sum_v2.js');
// Each difference has an equal line before it, so that each is a change of its own.
writeFileSync(left, ['const built = "2024-01-01 10:00";', '// keep', 'const version = "1.2.3";', 'const x = 1;', '', 'function add(a, b) {', '  return a + b; // sum', '}', '/* old note */', 'export { add };', ''].join('\n'));
writeFileSync(right, ['const built = "2025-06-30 18:12";', '// keep', 'const version = "1.2.4";', 'const x = 1;', 'function add(a, b) {', '', '  return a + b; // the sum', '}', 'export { add };', ''].join('\n'));

const changes = (driver) => driver.executeScript(() => Number(document.querySelector('#diff-area')?.dataset.changes ?? -1));
async function waitChanges(driver, count, what) {
  await waitInPage(driver, (count) => Number(document.querySelector('#diff-area')?.dataset.changes ?? -1) === count && document.querySelector('.progress')?.hidden, what, undefined, count);
}

await runE2e('code view: ignore rules for stamps, blank lines and comments', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('code.html') && document.querySelector('#diff-area')?.dataset.changes !== undefined && document.querySelector('#rules'), 'the code view');
  const before = await changes(driver);
  assert.equal(before, 5, 'five changes before any rule');

  await click(driver, '#rules');
  assert.match(await textOf(driver, '#rules-panel'), /Comments \(\/\/, \/\* \*\/\)/, 'the comment marks come from the language');
  const patterns = await driver.findElement(By.css('#rule-patterns'));
  await patterns.sendKeys('^const built = "(\\d');
  await pressChord(driver, Key.CONTROL, Key.ENTER);
  const refused = await waitInPage(driver, () => (document.querySelector('#rules-error:not([hidden])')?.textContent ?? null), 'the bad expression named');
  assert.match(refused, /is not a valid regular expression/);
  assert.equal(await changes(driver), before, 'a refused rule changes nothing');

  await patterns.clear();
  await patterns.sendKeys('^const built = ');
  await click(driver, '#apply-rules');
  await waitChanges(driver, before - 1, 'the stamp hidden');
  assert.equal(await driver.executeScript(() => document.querySelector('#rules-error').hidden), true, 'the message goes once the rules are good');
  await click(driver, '#rule-blank-lines');
  await click(driver, '#rule-comments');
  await waitChanges(driver, 1, 'only the version line left');
  assert.match(await textOf(driver, '.status-bar [data-segment="counts"]'), new RegExp(`^1 change · 3 rules hide ${before - 1} changes$`));
  assert.match(await driver.executeScript(() => document.querySelector('#rules-status').title), /blank lines, lines matching \^const built = , comments/);
  await screenshot(driver, 'code-rules');

  // The rules were saved with the options: a new page starts with them on.
  await driver.navigate().refresh();
  await waitChanges(driver, 1, 'the rules on after a reload');
  assert.equal(await driver.executeScript(() => document.querySelector('#rule-comments').checked && document.querySelector('#rule-patterns').value), '^const built = ');
});

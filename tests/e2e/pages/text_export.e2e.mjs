// The text page's unified-diff export in the real window: the file chosen in the save
// dialog receives exactly the diff's bytes, a second export replaces them, a folder that
// does not exist fails with the system's reason, and a path no save dialog chose is refused.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { exchange, runE2e } from '../harness.mjs';
import { click, fixtureFolder, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-text-export-e2e-');
const left = path.join(folder, 'left.txt');
const right = path.join(folder, 'right.txt');
const exported = path.join(folder, 'out.diff');
const unreachable = path.join(folder, 'no such folder', 'out.diff');
const neverChosen = path.join(folder, 'never-chosen.diff');
writeFileSync(left, 'one\ntwo\nthree\n');
writeFileSync(right, 'one\nTWO\nthree\nfour é\n');

const fullDiff = ['--- a/left.txt', '+++ b/right.txt', '@@ -1,3 +1,4 @@', ' one', '-two', '+TWO', ' three', '+four é', ''].join('\n');
const caseIgnoredDiff = ['--- a/left.txt', '+++ b/right.txt', '@@ -1,3 +1,4 @@', ' one', ' two', ' three', '+four é', ''].join('\n');

async function exportOnce(driver, previous) {
  await driver.executeScript(() => document.querySelector('.banner[data-key="export"]')?.remove());
  await click(driver, '#export-diff');
  return waitInPage(
    driver,
    (previous) => {
      const banner = document.querySelector('.banner[data-key="export"], .banner.error');
      return banner && banner.textContent !== previous ? banner.textContent : null;
    },
    'the export result',
    undefined,
    previous,
  );
}

await runE2e(
  'text page: unified diff export writes the chosen file',
  { args: ['--web-dir', webFolder(), '--left', left, '--right', right], dialogAnswers: [{ path: exported }, { path: exported }, { path: unreachable }] },
  async ({ driver }) => {
    await waitInPage(driver, () => location.pathname.endsWith('text.html'), 'the text page');
    await waitInPage(driver, () => Number(document.querySelector('.diff-area')?.dataset.changes ?? -1) === 2 && document.querySelector('.progress')?.hidden, 'two changes');

    const first = await exportOnce(driver, null);
    assert.match(first, /Exported the diff/);
    assert.match(first, new RegExp(`${Buffer.byteLength(fullDiff)} bytes written`));
    assert.deepEqual(readFileSync(exported), Buffer.from(fullDiff, 'utf8'));

    // The same chosen file may be written again: the new diff replaces the old bytes.
    await click(driver, '#ignore-case');
    await waitInPage(driver, () => Number(document.querySelector('.diff-area')?.dataset.changes ?? -1) === 1, 'one change with case ignored');
    await exportOnce(driver, null);
    assert.deepEqual(readFileSync(exported), Buffer.from(caseIgnoredDiff, 'utf8'));

    // A chosen name in a folder that does not exist: the system's reason reaches the page.
    await exportOnce(driver, null);
    await waitForBanner(driver, 'error', 'No such file or directory');
    assert.equal(existsSync(path.dirname(unreachable)), false);
    assert.deepEqual(readFileSync(exported), Buffer.from(caseIgnoredDiff, 'utf8'));

    // A page asking to write anywhere else is refused, and nothing is created.
    const { received } = await exchange(driver, { type: 'writeSavedFile', id: 'e2e-refused', path: neverChosen, dataBase64: 'eA==' });
    const reply = received.find((message) => message && message.id === 'e2e-refused');
    assert.equal(reply.type, 'error');
    assert.equal(reply.code, 'PATH_REFUSED');
    assert.equal(existsSync(neverChosen), false);
  },
);

// Renamed and moved files and the folder report in the real window: a file renamed in its
// folder and one moved to another folder are paired and shown as renamed, stepping stops
// once at a pair, one of them opens against its other name with no change, and the report
// is saved as HTML and as CSV.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { Key } from 'selenium-webdriver';
import { click, fixtureFolder, pressKeys, screenshot, textOf, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-renamed-e2e-');
const left = path.join(folder, 'left');
const right = path.join(folder, 'right');
const htmlReport = path.join(folder, 'report.html');
const csvReport = path.join(folder, 'report.csv');
const files = {
  left: { 'docs/draft.md': '# Plan\n\nsteps\n', 'old/tool.c': 'int tool;\n', 'keep.txt': 'k\n', 'gone.txt': 'g\n' },
  right: { 'docs/plan.md': '# Plan\n\nsteps\n', 'src/engines/parsers/legacy/tool.c': 'int tool;\n', 'keep.txt': 'k\n', 'added.txt': 'another\n' },
};
for (const [side, root] of [['left', left], ['right', right]]) {
  for (const [name, text] of Object.entries(files[side])) {
    mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    writeFileSync(path.join(root, name), text);
  }
}

const row = (relative) => `.ftree-row[data-path="${relative}"]`;
const statusText = (driver, relative) => textOf(driver, `${row(relative)} .cell.status`);

await runE2e(
  'folder page: renamed files, and the report as HTML and CSV',
  { args: ['--web-dir', webFolder(), '--left', left, '--right', right], dialogAnswers: [{ path: htmlReport }, { path: csvReport }] },
  async ({ driver }) => {
    await waitInPage(driver, () => document.querySelector('.ftree-row[data-path="docs/plan.md"]')?.dataset.status === 'renamed', 'the renamed file');
    await driver.executeScript(() => document.querySelector('#expand-all').click());
    // The status says how a pair is tied; the other name stands beside the file's own, the
    // whole words on hover, and nothing is cut or makes a row taller.
    const tie = (relative) =>
      driver.executeScript((s) => {
        const partner = document.querySelector(`${s} .partner`);
        return [document.querySelector(`${s} .cell.status`)?.textContent, partner?.textContent, partner?.title];
      }, row(relative));
    assert.deepEqual(await tie('docs/draft.md'), ['↷renamed to', '→plan.md', 'renamed to plan.md']);
    assert.deepEqual(await tie('docs/plan.md'), ['↷renamed from', '←draft.md', 'renamed from draft.md']);
    assert.equal(await driver.executeScript((s) => document.querySelector(s)?.dataset.status, row('src/engines/parsers/legacy/tool.c')), 'renamed');
    // A moved file keeps its name: beside it stands the other folder.
    assert.deepEqual(await tie('old/tool.c'), ['↷moved to', '→src/engines/parsers/legacy/', 'moved to src/engines/parsers/legacy/tool.c']);
    const layout = await driver.executeScript(() =>
      [...document.querySelectorAll('.ftree-row')].map((line) => {
        const badge = line.querySelector('.cell.status .badge');
        return [Math.round(line.getBoundingClientRect().height), badge.scrollWidth <= badge.clientWidth];
      }),
    );
    assert.deepEqual(layout, layout.map(() => [26, true]), 'every row one line high, no status cut');
    // A file on one side with no twin stays one-sided.
    assert.equal(await driver.executeScript((s) => document.querySelector(s)?.dataset.status, row('gone.txt')), 'leftOnly');
    assert.match(await textOf(driver, '.status-bar [data-segment="counts"]'), /4 differing files .* 2 renamed/);
    await screenshot(driver, 'folder-renamed');

    // F7 stops once at a renamed pair: from the renamed file straight on to the next difference.
    await pressKeys(driver, Key.F7);
    await waitInPage(driver, () => /Difference 1 of 5: docs\/draft\.md/.test(document.querySelector('.status-bar [data-segment="current"]')?.textContent ?? ''), 'the first stop');
    await pressKeys(driver, Key.F7);
    await waitInPage(driver, () => /Difference 2 of 5: old$/.test(document.querySelector('.status-bar [data-segment="current"]')?.textContent ?? ''), 'the stop after the pair');

    // The renamed pair opens against its other name: the same text, no change.
    await click(driver, row('docs/plan.md'));
    await click(driver, '#open-pair');
    await waitInPage(driver, () => document.querySelector('#diff-area')?.dataset.changes === '0', 'the pair with no change');
    assert.match(await textOf(driver, '.top-bar'), /draft\.md[\s\S]*plan\.md/);
    await click(driver, '#back-to-folders');
    await waitInPage(driver, () => !document.querySelector('#tree-pane').hidden && document.querySelector('.progress').hidden, 'the tree again');
    await waitInPage(driver, (s) => document.querySelector(s)?.dataset.status === 'renamed', 'the pair still renamed', undefined, row('docs/plan.md'));

    await click(driver, '#folder-report');
    await waitForBanner(driver, 'ok', 'Saved the report');
    const html = readFileSync(htmlReport, 'utf8');
    assert.match(html, /^<!DOCTYPE html>/);
    assert.match(html, /renamed to plan\.md/);
    assert.match(html, /moved from old\/tool\.c/);
    assert.match(html, /left only/);
    assert.ok(html.includes(left) && html.includes(right), 'both roots named');

    await driver.executeScript(() => document.querySelector('.banner[data-key="report"]')?.remove());
    await click(driver, '#folder-report');
    await waitForBanner(driver, 'ok', 'Saved the CSV table');
    const csv = readFileSync(csvReport, 'utf8').split('\r\n');
    assert.equal(csv[0], 'Path,Kind,Status,Left size,Left modified,Right size,Right modified');
    assert.ok(csv.some((line) => /^old\/tool\.c,file,moved to src\/engines\/parsers\/legacy\/tool\.c,10,\d{4}-/.test(line)), csv.join('\n'));
    assert.ok(csv.some((line) => line.startsWith('added.txt,file,right only,,,8,')), csv.join('\n'));
  },
);

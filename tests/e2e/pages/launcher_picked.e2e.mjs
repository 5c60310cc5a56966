// The launcher starting comparisons of files and folders the user picks (the dialogs are
// answered by the test): two picked folders open on the code page, and so do two source
// files picked with the same card's file button; two picked text files open on the text
// page; typed paths that no dialog returned are refused with a clear message. Recent
// comparisons list the three that opened.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { click, fixtureFolder, waitForBanner, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-picked-e2e-');
const leftFolder = path.join(folder, 'before');
const rightFolder = path.join(folder, 'after');
mkdirSync(path.join(leftFolder, 'src'), { recursive: true });
mkdirSync(path.join(rightFolder, 'src'), { recursive: true });
writeFileSync(path.join(leftFolder, 'src', 'app.js'), 'let a = 1;\n');
writeFileSync(path.join(rightFolder, 'src', 'app.js'), 'let a = 2;\n');
const leftText = path.join(folder, 'one.txt');
const rightText = path.join(folder, 'two.txt');
writeFileSync(leftText, 'first\nsecond\n');
writeFileSync(rightText, 'first\nsecond, edited\n');
const leftCode = path.join(leftFolder, 'src', 'app.js');
const rightCode = path.join(rightFolder, 'src', 'app.js');

const answers = [{ path: leftFolder }, { path: rightFolder }, { path: leftCode }, { path: rightCode }, { path: leftText }, { path: rightText }];

await runE2e('launcher starts comparisons of picked folders and files', { args: ['--web-dir', webFolder()], dialogAnswers: answers }, async ({ driver }) => {
  await waitInPage(driver, () => location.pathname.endsWith('index.html') || location.pathname.endsWith('/'), 'the launcher');
  await click(driver, '.kind-card[data-kind="folder"]');
  assert.deepEqual(
    await driver.executeScript(() => ['#left-browse', '#left-browse-folder'].map((selector) => [document.querySelector(selector).textContent, document.querySelector(selector).offsetWidth > 0])),
    [['File…', true], ['Folder…', true]],
    'the folders card offers a file and a folder dialog',
  );
  await click(driver, '#left-browse-folder');
  await waitInPage(driver, (expected) => document.querySelector('#left-path').value === expected, 'the picked left folder', undefined, leftFolder);
  assert.match(await driver.executeScript(() => document.querySelector('#left-kind').textContent), /folder/);
  await click(driver, '#right-browse-folder');
  await waitInPage(driver, (expected) => document.querySelector('#right-path').value === expected, 'the picked right folder', undefined, rightFolder);
  await click(driver, '#compare');
  await waitInPage(driver, () => location.pathname.endsWith('code.html'), 'the code page');
  await waitInPage(driver, () => document.querySelector('.ftree-row[data-path="src/app.js"]')?.dataset.status === 'different', 'the picked folders compared');
  assert.match(await driver.executeScript(() => document.querySelector('.top-bar [data-side="left"]').textContent), /before/);

  // Two source files picked with the same card's file button open in the code view.
  await driver.get(await driver.executeScript(() => new URL('index.html', location.href).href));
  await click(driver, '.kind-card[data-kind="folder"]');
  await click(driver, '#left-browse');
  await waitInPage(driver, (expected) => document.querySelector('#left-path').value === expected, 'the picked left file', undefined, leftCode);
  assert.match(await driver.executeScript(() => document.querySelector('#left-kind').textContent), /JS file/);
  await click(driver, '#right-browse');
  await waitInPage(driver, (expected) => document.querySelector('#right-path').value === expected, 'the picked right file', undefined, rightCode);
  await click(driver, '#compare');
  await waitInPage(driver, () => location.pathname.endsWith('code.html'), 'the code page for two files');
  await waitInPage(driver, () => document.querySelector('#diff-area')?.dataset.changes === '1' && /let a = 2;/.test(document.querySelector('.cm-merge-b .cm-content')?.textContent ?? ''), 'the two files in the code view');

  // Two picked text files go to the text page; other cards offer no folder dialog.
  await driver.get(await driver.executeScript(() => new URL('index.html', location.href).href));
  await click(driver, '.kind-card[data-kind="text"]');
  assert.equal(await driver.executeScript(() => document.querySelector('#left-browse-folder').offsetWidth), 0);
  assert.equal(await driver.executeScript(() => document.querySelector('#left-browse').textContent), 'Browse…');
  await click(driver, '#left-browse');
  await click(driver, '#right-browse');
  await waitInPage(driver, (expected) => document.querySelector('#right-path').value === expected, 'the picked right file', undefined, rightText);
  await click(driver, '#compare');
  await waitInPage(driver, () => location.pathname.endsWith('text.html'), 'the text page');
  await waitInPage(driver, () => document.querySelector('.diff-area')?.dataset.changes === '1', 'the picked files compared');

  // Paths that no dialog of this program returned never become the roots.
  const typed = new URL('code.html', await driver.getCurrentUrl());
  typed.search = new URLSearchParams({ left: path.join(folder, 'one.txt.bak'), right: '/etc' }).toString();
  await driver.get(typed.href);
  const refusal = await waitForBanner(driver, 'error', 'Could not open the paths');
  assert.match(refusal, /chosen in this program's dialogs/);
  assert.match(refusal, /Browse/);
  const session = await driver.executeAsyncScript(function (done) {
    window.chrome.webview.addEventListener('message', function listener(event) {
      if (event.data && event.data.id === 'probe') done(event.data);
    });
    window.chrome.webview.postMessage({ type: 'fs.session', id: 'probe' });
  });
  assert.equal(session.session.left.path, leftText, 'the roots stay the last picked pair');

  // Recent comparisons hold the three that opened, each with its page, and not the refused one.
  const recent = await driver.executeScript(() => JSON.parse(localStorage.getItem('zentrel.recent') ?? '[]').map(({ left, right, page, kind }) => ({ left, right, page, kind })));
  assert.deepEqual(recent, [
    { left: leftText, right: rightText, page: 'text.html', kind: 'text' },
    { left: leftCode, right: rightCode, page: 'code.html', kind: 'code' },
    { left: leftFolder, right: rightFolder, page: 'code.html', kind: 'folder' },
  ]);
});

// The real file dialogs (no scripted answers), driven with the keyboard through xdotool:
// cancelling, choosing a file to open, and choosing a name to save with the default
// extension added. Skipped only when xdotool is missing.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { SkipError, findProgram, runE2e, sleep } from '../harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = mkdtempSync(path.join(os.tmpdir(), 'zentrel-dialogs-e2e-'));
process.on('exit', () => rmSync(fixtures, { recursive: true, force: true }));
const chosen = path.join(fixtures, 'chosen.db');
writeFileSync(chosen, '12345678');

// Sends a message and resolves with its reply (the dialog keeps the page waiting).
function post(driver, message) {
  return driver.executeAsyncScript((message, done) => {
    const webview = window.chrome.webview;
    const listener = (event) => {
      if (event.data.id !== message.id) return;
      webview.removeEventListener('message', listener);
      done(event.data);
    };
    webview.addEventListener('message', listener);
    webview.postMessage(message);
  }, message);
}

runE2e('host native dialogs', () => {
  if (!findProgram('xdotool')) throw new SkipError('xdotool is not installed');
  return { args: ['--web-dir', path.join(here, 'pages')] };
}, async ({ driver, display }) => {
  const xdotool = (...args) => spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  // Waits for the dialog with this title, gives it the keyboard and types the keys; tries
  // again while the reply does not come (keys sent to a dialog not yet ready are lost).
  async function answer(title, steps, reply) {
    let answered = false;
    reply.then(() => (answered = true), () => (answered = true));
    const deadline = Date.now() + 90000;
    while (!answered) {
      assert.ok(Date.now() < deadline, `the dialog titled ${title} was not answered`);
      const window = xdotool('search', '--name', title).stdout.trim().split('\n')[0];
      if (window) {
        await sleep(500);
        xdotool('windowfocus', '--sync', window);
        for (const step of steps) {
          xdotool(...step);
          await sleep(300);
        }
        for (let waited = 0; waited < 5000 && !answered; waited += 100) await sleep(100);
      } else {
        await sleep(200);
      }
    }
    return reply;
  }

  const cancelled = post(driver, { type: 'pickFile', id: 1, title: 'Zentrel test: cancel' });
  assert.deepEqual(await answer('Zentrel test: cancel', [['key', 'Escape']], cancelled), { type: 'filePicked', id: 1, cancelled: true });

  const opened = post(driver, { type: 'pickFile', id: 2, title: 'Zentrel test: open', filters: [{ name: 'Databases', spec: '*.db' }] });
  assert.deepEqual(await answer('Zentrel test: open', [['key', 'ctrl+l'], ['type', chosen], ['key', 'Return']], opened), { type: 'filePicked', id: 2, cancelled: false, path: chosen, name: 'chosen.db', size: 8 });

  const target = path.join(fixtures, 'report');
  const saved = post(driver, { type: 'saveFile', id: 3, title: 'Zentrel test: save', defaultName: 'report.txt', defaultExt: 'html' });
  assert.deepEqual(await answer('Zentrel test: save', [['key', 'ctrl+a'], ['type', target], ['key', 'Return']], saved), { type: 'fileSaved', id: 3, cancelled: false, path: `${target}.html`, name: 'report.html' });
  assert.ok(!existsSync(`${target}.html`), 'the save dialog only chooses a name');
});

// The window without a driver, as a person starts it: a page that sends requests and then
// closes its window ends the process with code 0 once the worker has drained, removing the
// file manager's left selection; with no web
// folder the missing-pages page is shown (checked through the driver); and without any
// display the program says so and exits 1 instead of crashing; a page whose process dies
// is shown again.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import {
  SKIP_CODE, SkipError, requireProgram, requireWindowBinary, sleep, startXvfb, startZentrel, stopProcess,
} from '../harness.mjs';

const folder = mkdtempSync(path.join(os.tmpdir(), 'zentrel-lifecycle-e2e-'));

async function closesWithCodeZero(binary) {
  const xvfb = await startXvfb(requireProgram('Xvfb'));
  try {
    const pages = path.join(folder, 'pages');
    mkdirSync(pages, { recursive: true });
    // Several requests are still queued or running when the window goes; none may keep
    // the process alive or crash it.
    writeFileSync(path.join(pages, 'index.html'), `<!doctype html><meta charset="utf-8"><script type="module">
      const webview = window.chrome.webview;
      webview.addEventListener('message', (event) => {
        if (event.data.id === 'first') {
          for (let i = 0; i < 20; i++) webview.postMessage({ type: 'getAppInfo', id: i });
          window.close();
        }
      });
      webview.postMessage({ type: 'ping', id: 'first' });
    </script>`);
    // A left selection made in the file manager serves one window session.
    const dataHome = path.join(folder, 'data');
    const env = { ...process.env, DISPLAY: xvfb.display, XDG_DATA_HOME: dataHome };
    const selection = path.join(dataHome, 'Zentrel', 'left_selection.utf8');
    const compareVerb = path.join(dataHome, 'kio', 'servicemenus', 'zentrel2compare-folders.desktop');
    assert.equal(spawnSync(binary, ['--select-left', pages], { env }).status, 0);
    assert.ok(existsSync(selection) && existsSync(compareVerb), 'select-left stored nothing');

    const started = Date.now();
    const child = spawn(binary, ['--web-dir', pages], {
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    const code = await new Promise((resolve) => {
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        resolve('timed out');
      }, 120000);
      child.on('exit', (exitCode, signal) => {
        clearTimeout(timer);
        resolve(signal ?? exitCode);
      });
    });
    assert.equal(code, 0, `the window session ended with ${code}: ${output}`);
    assert.ok(!existsSync(selection), 'the left selection outlived the window session');
    assert.ok(!existsSync(compareVerb), 'the compare verb outlived the window session');
    console.log(`# window closed by its page; exit code 0 after ${Date.now() - started} ms`);
  } finally {
    await stopProcess(xvfb.child);
  }
}

// The page's web process dies: the window shows the page again and its bridge works.
async function pageComesBackAfterItsProcessDies(binary) {
  const xvfb = await startXvfb(requireProgram('Xvfb'));
  let child = null;
  try {
    const pages = path.join(folder, 'crash-pages');
    const left = path.join(folder, 'crash-left');
    const right = path.join(folder, 'crash-right');
    for (const made of [pages, left, right]) mkdirSync(made, { recursive: true });
    // First load: leave a mark through the bridge. After the restart: ping, then close.
    writeFileSync(path.join(pages, 'index.html'), `<!doctype html><meta charset="utf-8"><script type="module">
      const webview = window.chrome.webview;
      if (sessionStorage.getItem('loaded')) {
        webview.addEventListener('message', (event) => { if (event.data.type === 'pong') window.close(); });
        webview.postMessage({ type: 'ping', id: 'again' });
      } else {
        sessionStorage.setItem('loaded', '1');
        webview.postMessage({ type: 'fs.write', id: 'mark', side: 'left', path: 'loaded.txt', dataBase64: '' });
      }
    </script>`);
    child = spawn(binary, ['--web-dir', pages, '--page', 'index.html', '--left', left, '--right', right], {
      env: { ...process.env, DISPLAY: xvfb.display, XDG_DATA_HOME: path.join(folder, 'crash-data') },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    child.stderr.on('data', (chunk) => (output += chunk));
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(signal ?? code)));
    const deadline = Date.now() + 120000;
    while (!existsSync(path.join(left, 'loaded.txt'))) {
      assert.ok(Date.now() < deadline, `the page never loaded: ${output}`);
      await sleep(100);
    }
    const children = spawnSync('ps', ['-o', 'pid=,args=', '--ppid', String(child.pid)], { encoding: 'utf8' }).stdout;
    const webProcess = children.split('\n').find((line) => line.includes('WebKitWebProcess'));
    assert.ok(webProcess, `no web process below ${child.pid}: ${children}`);
    process.kill(Number(webProcess.trim().split(/\s+/)[0]), 'SIGKILL');
    const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
    const code = await exited;
    clearTimeout(timer);
    assert.equal(code, 0, `after the page's process died: ${code}, ${output}`);
    assert.match(output, /ended unexpectedly/);
    console.log('# the page came back after its process died');
  } finally {
    if (child) await stopProcess(child);
    await stopProcess(xvfb.child);
  }
}

function noDisplayIsReported(binary) {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const result = spawnSync(binary, [], { env, encoding: 'utf8', timeout: 120000 });
  assert.equal(result.status, 1, `without a display: status ${result.status}, ${result.stderr}`);
  assert.match(result.stderr, /cannot open a display/);
}

async function missingPagesPage() {
  const app = await startZentrel({ args: ['--web-dir', path.join(folder, 'no-such-folder')] });
  try {
    const heading = await app.driver.findElement(By.css('h2')).getText();
    assert.match(heading, /not found/);
    const text = await app.driver.findElement(By.css('body')).getText();
    assert.match(text, /\/web\/index\.html/);
    // The page has no bridge: it is not an app page.
    assert.equal(await app.driver.executeScript('return !!(window.chrome && window.chrome.webview)'), false);
  } finally {
    await app.close();
  }
}

try {
  const binary = requireWindowBinary();
  noDisplayIsReported(binary);
  await closesWithCodeZero(binary);
  await pageComesBackAfterItsProcessDies(binary);
  await missingPagesPage();
  console.log('ok - host lifecycle');
  process.exitCode = 0;
} catch (error) {
  if (error instanceof SkipError) {
    console.log(`skip - host lifecycle: ${error.message}`);
    process.exitCode = SKIP_CODE;
  } else {
    console.error('not ok - host lifecycle');
    console.error(error);
    process.exitCode = 1;
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}

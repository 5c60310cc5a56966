// The real window, driven through WebKitWebDriver: first-page routing, the page bridge with
// the request road behind it (ping, getAppInfo, launch files, db.open, fs.session, json.open
// progress), the host commands with scripted dialog answers, the refusal of messages that do
// not come from the app's own page, the scheme's confinement to the web folder, the
// navigation filter, and a screenshot for a person to look at.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { By } from 'selenium-webdriver';
import { artifactsFolder, exchange, runE2e, sleep } from '../harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = mkdtempSync(path.join(os.tmpdir(), 'zentrel-host-e2e-'));
process.on('exit', () => rmSync(fixtures, { recursive: true, force: true }));

// Two small databases made from SQL text, two JSON documents, and a copy of the test pages
// with a link that points out of the web folder.
function makeFixtures() {
  const leftDb = path.join(fixtures, 'a.db');
  const rightDb = path.join(fixtures, 'b.db');
  const sql = (file, statements) => {
    const result = spawnSync('sqlite3', [file, statements], { encoding: 'utf8' });
    assert.equal(result.status, 0, `sqlite3 failed: ${result.stderr}`);
  };
  sql(leftDb, "CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO item VALUES (1,'one'),(2,'two');");
  sql(rightDb, "CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO item VALUES (1,'one'),(2,'TWO'),(3,'three');");
  const leftJson = path.join(fixtures, 'a.json');
  const rightJson = path.join(fixtures, 'b.json');
  writeFileSync(leftJson, JSON.stringify({ name: 'left', items: [1, 2, 3] }));
  writeFileSync(rightJson, JSON.stringify({ name: 'right', items: [1, 2, 4] }));
  const secret = path.join(fixtures, 'secret.txt');
  writeFileSync(secret, 'outside the web folder');
  const pages = path.join(fixtures, 'pages');
  cpSync(path.join(here, 'pages'), pages, { recursive: true });
  symlinkSync(secret, path.join(pages, 'leak.txt'));
  const leftFolder = path.join(fixtures, 'left folder');
  const rightFolder = path.join(fixtures, 'right folder');
  for (const folder of [leftFolder, rightFolder]) {
    mkdirSync(folder);
    writeFileSync(path.join(folder, 'same.txt'), 'same');
  }
  return { leftDb, rightDb, leftJson, rightJson, pages, leftFolder, rightFolder, saved: path.join(fixtures, 'out.sql') };
}

const files = makeFixtures();

// Posts texts straight to the message channel, bypassing the bridge, and from a frame of
// another origin; then a ping through the bridge. Texts are handled in arrival order, so
// once that ping's pong is here, any reply to the earlier texts would be here too.
function postWithoutBridge(done) {
  const received = [];
  const webview = window.chrome.webview;
  const listener = (event) => {
    received.push(event.data);
    if (event.data && event.data.id === 'control') {
      webview.removeEventListener('message', listener);
      done({ received, frameReport });
    }
  };
  webview.addEventListener('message', listener);
  let frameReport = null;
  window.addEventListener('message', (event) => {
    if (!event.data || !event.data.frameReport) return;
    frameReport = event.data;
    webview.postMessage({ type: 'ping', id: 'control' });
  });
  const channel = window.webkit.messageHandlers.zentrel;
  channel.postMessage(JSON.stringify({ type: 'ping', id: 'no-token' }));
  channel.postMessage('0'.repeat(32) + JSON.stringify({ type: 'ping', id: 'guessed-token' }));
  const frameScript =
    "const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zentrel;" +
    "if (h) { h.postMessage(JSON.stringify({type:'ping',id:'frame'})); }" +
    "parent.postMessage({frameReport: true, hadChannel: !!h, hadBridge: !!(window.chrome && window.chrome.webview)}, '*');";
  const frame = document.createElement('iframe');
  frame.src = 'data:text/html,' + encodeURIComponent('<script>' + frameScript + '</' + 'script>');
  document.body.appendChild(frame);
}

async function fetchStatus(driver, address) {
  return driver.executeAsyncScript(
    (address, done) =>
      fetch(address)
        .then((response) => done({ status: response.status, type: response.headers.get('Content-Type') }))
        .catch((error) => done({ status: -1, type: String(error) })),
    address,
  );
}

async function reply(driver, message) {
  const result = await exchange(driver, message);
  assert.ok(!result.timedOut, `no reply to ${JSON.stringify(message)}: ${JSON.stringify(result)}`);
  return { reply: result.received[result.received.length - 1], received: result.received };
}

runE2e(
  'host window',
  {
    args: ['--web-dir', files.pages, '--left', files.leftDb, '--right', files.rightDb],
    dialogAnswers: [
      { path: files.leftDb }, { cancelled: true }, { path: files.saved }, { failure: 'error' },
      { path: files.leftFolder }, { path: files.rightFolder },
    ],
  },
  async ({ driver }) => {
    // Two database files open the database page of the served folder.
    assert.equal(await driver.getCurrentUrl(), 'zentrel://app/db.html');
    assert.equal(await driver.findElement(By.id('page')).getText(), 'database page');
    assert.equal(await driver.executeScript('return document.body.dataset.bridge'), 'function');

    const pong = (await reply(driver, { type: 'ping', id: 1 })).reply;
    assert.deepEqual(pong, { type: 'pong', id: 1, engine: 'cpp-native', version: pong.version });
    const appInfo = (await reply(driver, { type: 'getAppInfo', id: 'info' })).reply;
    assert.equal(appInfo.type, 'appInfo');
    assert.equal(appInfo.id, 'info');
    assert.equal(appInfo.platform, 'linux-x64');

    const launch = (await reply(driver, { type: 'getLaunchFiles', id: 2 })).reply;
    assert.deepEqual(launch, {
      type: 'launchFiles',
      id: 2,
      left: { path: files.leftDb, name: 'a.db', size: statSync(files.leftDb).size },
      right: { path: files.rightDb, name: 'b.db', size: statSync(files.rightDb).size },
    });
    assert.deepEqual((await reply(driver, { type: 'getLaunchFiles', id: 3 })).reply, {
      type: 'launchFiles', id: 3, left: null, right: null,
    });

    // The engines answer through the worker; only the envelope is asserted here.
    const opened = (await reply(driver, { type: 'db.open', id: 4, leftPath: files.leftDb, rightPath: files.rightDb })).reply;
    assert.equal(opened.id, 4);
    assert.equal(typeof opened.type, 'string');
    if (opened.type === 'opened') assert.equal(typeof opened.result, 'object');
    const session = (await reply(driver, { type: 'fs.session', id: 5 })).reply;
    assert.equal(session.id, 5);
    assert.equal(typeof session.type, 'string');

    // Progress events of a request reach the page before its reply, never after.
    const jsonOpen = await exchange(driver, { type: 'json.open', id: 6, leftPath: files.leftJson, rightPath: files.rightJson });
    assert.ok(!jsonOpen.timedOut, 'json.open got no reply');
    const jsonReply = jsonOpen.received[jsonOpen.received.length - 1];
    assert.equal(jsonReply.id, 6);
    const progressBefore = jsonOpen.received.filter((message) => message.type === 'progress').length;
    const late = await driver.executeAsyncScript((done) => {
      const seen = [];
      const listener = (event) => seen.push(event.data);
      window.chrome.webview.addEventListener('message', listener);
      setTimeout(() => {
        window.chrome.webview.removeEventListener('message', listener);
        done(seen);
      }, 500);
    });
    assert.deepEqual(late, [], 'nothing may arrive after the reply');
    console.log(`# json.open: ${progressBefore} progress events before its ${jsonReply.type} reply`);

    // Envelope faults and the host commands.
    const noUrl = (await reply(driver, { type: 'openExternal', id: 7 })).reply;
    assert.equal(noUrl.code, 'INVALID_PARAMS');
    assert.equal(noUrl.message, "openExternal requires string 'url'.");
    assert.deepEqual((await reply(driver, { type: 'openExternal', id: 8, url: 'mailto:someone@example.org' })).reply, {
      type: 'externalOpened', id: 8, ok: true,
    });
    assert.deepEqual((await reply(driver, { type: 'pickFile', id: 9, title: 'Pick', filters: [{ name: 'DB', spec: '*.db' }] })).reply, {
      type: 'filePicked', id: 9, cancelled: false, path: files.leftDb, name: 'a.db', size: statSync(files.leftDb).size,
    });
    assert.deepEqual((await reply(driver, { type: 'pickFile', id: 10, folder: true })).reply, {
      type: 'filePicked', id: 10, cancelled: true,
    });
    assert.deepEqual((await reply(driver, { type: 'saveFile', id: 11, defaultName: 'out.sql' })).reply, {
      type: 'fileSaved', id: 11, cancelled: false, path: files.saved, name: 'out.sql',
    });
    assert.deepEqual((await reply(driver, { type: 'saveFile', id: 12 })).reply, {
      type: 'error', id: 12, code: 'DIALOG_ERROR', message: 'Could not get save file path.',
    });

    // Picked paths and the roots in force, and only those, can become the file-system roots
    // (a saved-to path was not picked: it was named by a save dialog).
    for (const [id, left, right] of [[14, files.leftDb, files.saved], [15, files.saved, files.rightDb]]) {
      assert.equal((await reply(driver, { type: 'setCompareRoots', id, left, right })).reply.code, 'ROOTS_REFUSED');
    }
    assert.equal((await reply(driver, { type: 'setCompareRoots', id: 16, left: files.leftDb })).reply.code, 'INVALID_PARAMS');
    for (const [id, folder] of [[17, files.leftFolder], [18, files.rightFolder]]) {
      assert.equal((await reply(driver, { type: 'pickFile', id, folder: true })).reply.path, folder);
    }
    const rootsSet = (await reply(driver, { type: 'setCompareRoots', id: 19, left: files.leftFolder, right: files.rightFolder })).reply;
    assert.deepEqual(rootsSet, { type: 'compareRootsSet', id: 19, left: files.leftFolder, right: files.rightFolder });
    const newSession = (await reply(driver, { type: 'fs.session', id: 20 })).reply;
    assert.equal(newSession.id, 20);
    if (newSession.type !== 'error') {
      assert.ok(JSON.stringify(newSession).includes(files.rightFolder), `fs.session after the change: ${JSON.stringify(newSession)}`);
    }
    console.log(`# fs.session after setCompareRoots: ${JSON.stringify(newSession)}`);

    // Messages that do not come through the app page's own bridge get no reply.
    const foreign = await driver.executeAsyncScript(postWithoutBridge);
    assert.deepEqual(foreign.received.map((message) => message.id), ['control'],
      `only the control ping may be answered: ${JSON.stringify(foreign.received)}`);
    assert.equal(foreign.frameReport.hadBridge, false);
    console.log(`# foreign frame saw the raw channel: ${foreign.frameReport.hadChannel}`);

    // The scheme serves files of the folder only, with their types.
    assert.deepEqual(await fetchStatus(driver, 'page.js'), { status: 200, type: 'text/javascript; charset=utf-8' });
    assert.equal((await fetchStatus(driver, 'style.css')).type, 'text/css; charset=utf-8');
    assert.equal((await fetchStatus(driver, 'leak.txt')).status, 404);
    assert.equal((await fetchStatus(driver, '%2e%2e/secret.txt')).status, 404);
    assert.equal((await fetchStatus(driver, 'missing.html')).status, 404);

    // Folder addresses get index.html; web links leave the window.
    await driver.get('zentrel://app/sub/?x=1');
    assert.equal(await driver.getCurrentUrl(), 'zentrel://app/sub/index.html?x=1');
    assert.equal(await driver.findElement(By.id('page')).getText(), 'sub folder');
    await driver.get('zentrel://app/');
    assert.equal(await driver.getCurrentUrl(), 'zentrel://app/index.html');
    await driver.findElement(By.id('outside')).click();
    await sleep(1000);
    assert.equal(await driver.getCurrentUrl(), 'zentrel://app/index.html');

    // A picture of the window with a few replies in its log.
    await driver.get('zentrel://app/db.html');
    await reply(driver, { type: 'ping', id: 'screenshot' });
    await reply(driver, { type: 'getAppInfo', id: 'screenshot-info' });
    await sleep(300);  // let the log repaint
    const shot = path.join(artifactsFolder(), 'host_window.png');
    writeFileSync(shot, Buffer.from(await driver.takeScreenshot(), 'base64'));
    console.log(`# screenshot: ${shot}`);
  },
);

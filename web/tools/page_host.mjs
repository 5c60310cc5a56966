// A stand-in for the desktop window when looking at pages in headless Chromium: serves a
// built page folder on loopback and carries the pages' messages to `zentrel --stdio`,
// answering the host commands (dialogs, launch files, links) itself from a script.
// Used by the screenshot tool; not part of the product.
import { spawn } from 'node:child_process';
import { createReadStream, existsSync, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import readline from 'node:readline';
import { chromium } from 'playwright-core';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.json': 'application/json' };

export function serveFolder(root) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^([/\\])+/, ''));
    if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, base: `http://127.0.0.1:${server.address().port}/` })));
}

const bridgeScript = `
(() => {
  const listeners = new Set();
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) { window.__ztSend(JSON.stringify(message)); },
    addEventListener(type, listener) { if (type === 'message') listeners.add(listener); },
    removeEventListener(type, listener) { listeners.delete(listener); },
  };
  window.__ztDeliver = (text) => { const data = JSON.parse(text); for (const l of [...listeners]) l({ data }); };
})();`;

/**
 * Opens a browser page wired to a zentrel process.
 * options: { binary, left, right, launch: {left, right} | null, answers: [reply members...], args: [more zentrel arguments] }
 */
export async function openHost({ binary, launch = null, answers = [], args = [], width = 1280, height = 820 }) {
  const executablePath = process.env.CHROMIUM ?? '/usr/bin/chromium';
  const browser = await chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  const engine = spawn(binary, ['--stdio', ...(launch ? ['--left', launch.left, '--right', launch.right] : []), ...args], { stdio: ['pipe', 'pipe', 'inherit'] });
  const log = [];
  const deliver = (text) => page.evaluate((t) => window.__ztDeliver && window.__ztDeliver(t), text).catch(() => {});
  readline.createInterface({ input: engine.stdout }).on('line', (line) => {
    log.push(`< ${line.slice(0, 300)}`);
    void deliver(line);
  });
  let launchFiles = launch;
  const pending = [...answers];
  await page.exposeFunction('__ztSend', (text) => {
    const message = JSON.parse(text);
    log.push(`> ${text.slice(0, 300)}`);
    const reply = (members) => deliver(JSON.stringify({ id: message.id, ...members }));
    switch (message.type) {
      case 'getLaunchFiles': {
        const info = (p) => (p ? { path: p, name: path.basename(p), size: existsSync(p) ? statSync(p).size : 0 } : null);
        reply({ type: 'launchFiles', left: info(launchFiles?.left), right: info(launchFiles?.right) });
        launchFiles = null;
        return;
      }
      case 'pickFile':
      case 'saveFile': {
        const answer = pending.shift() ?? { cancelled: true };
        reply({ type: message.type === 'pickFile' ? 'filePicked' : 'fileSaved', cancelled: false, ...answer });
        return;
      }
      case 'openExternal':
        reply({ type: 'externalOpened', ok: true });
        return;
      default:
        engine.stdin.write(`${text}\n`);
    }
  });
  await page.addInitScript(bridgeScript);
  return {
    page,
    log,
    async close() {
      engine.stdin.end();
      await browser.close();
      engine.kill();
    },
  };
}

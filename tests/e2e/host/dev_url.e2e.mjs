// --dev-url: the window opens the development server's address instead of the served
// folder (which is then not served at all), pages of that origin reach the engines through
// the bridge, and a page of another origin opened in the window gets no bridge.
import assert from 'node:assert/strict';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { By } from 'selenium-webdriver';
import { exchange, runE2e, sleep } from '../harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// A stand-in for the development server, on the loopback address only.
function startServer(body) {
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(body(request.url));
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const page = (title) => `<!doctype html><meta charset="utf-8"><title>${title}</title><h1 id="page">${title}</h1>`;
const devServer = await startServer((url) => page(`dev ${url}`));
const otherServer = await startServer(() => page('other origin'));
const devUrl = `http://127.0.0.1:${devServer.address().port}/`;
const otherUrl = `http://127.0.0.1:${otherServer.address().port}/`;
process.on('exit', () => {
  devServer.close();
  otherServer.close();
});

runE2e('host dev url', { args: ['--dev-url', devUrl, '--web-dir', path.join(here, 'pages'), '--page', 'db.html'] }, async ({ driver }) => {
  assert.equal(await driver.getCurrentUrl(), devUrl);
  assert.equal(await driver.findElement(By.id('page')).getText(), 'dev /');
  const pong = await exchange(driver, { type: 'ping', id: 'dev' });
  assert.equal(pong.received[pong.received.length - 1].type, 'pong');

  // The dev server's other pages stay in the window; the folder is not served.
  await driver.get(`${devUrl}db.html`);
  assert.equal(await driver.findElement(By.id('page')).getText(), 'dev /db.html');
  const served = await driver.executeAsyncScript((done) =>
    fetch('zentrel://app/index.html').then((response) => done(response.status), (error) => done(String(error))));
  assert.notEqual(served, 200);

  // A page of another origin opens in the browser instead of the window.
  await driver.executeScript((address) => { window.location.href = address; }, otherUrl);
  await sleep(1000);
  assert.equal(await driver.getCurrentUrl(), `${devUrl}db.html`);
});

// Ctrl++, Ctrl+- and Ctrl+0 zoom the pages in the real window (the web view's own zoom,
// so the page lays out for a narrower window), and the level is remembered for the next
// start in the user's data folder. The keys are real X key presses (xdotool): the window
// takes them before the page, where the driver's own key events do not pass.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { findProgram, runE2e, SkipError } from '../harness.mjs';
import { waitInPage, webFolder } from './page_helpers.mjs';

function pressKeys(display, keys) {
  const xdotool = (...args) => spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  for (const window of xdotool('search', '--name', 'Zentrel').stdout.trim().split('\n').filter(Boolean)) xdotool('windowfocus', '--sync', window);
  assert.equal(xdotool('key', '--delay', '60', ...keys).status, 0);
}

await runE2e('page zoom: keys, layout width and the remembered level', { args: ['--web-dir', webFolder()] }, async ({ driver, dataHome, display }) => {
  if (!findProgram('xdotool')) throw new SkipError('xdotool is not installed');
  await waitInPage(driver, () => !!document.querySelector('.kind-card'), 'the launcher');
  const start = await driver.executeScript(() => window.innerWidth);
  pressKeys(display, ['ctrl+equal', 'ctrl+plus', 'ctrl+KP_Add', 'ctrl+equal', 'ctrl+equal']);
  const zoomed = await waitInPage(driver, (start) => (window.innerWidth < start * 0.6 ? window.innerWidth : null), 'the page laid out at 200%', undefined, start);
  assert.ok(Math.abs(zoomed - start / 2) <= 2, `${zoomed} is half of ${start}`);
  const file = path.join(dataHome, 'Zentrel', 'zoom');
  assert.ok(existsSync(file), 'the level is remembered');
  assert.equal(Number(readFileSync(file, 'utf8')), 2);
  pressKeys(display, ['ctrl+minus']);
  await waitInPage(driver, (start) => Math.abs(window.innerWidth - start / 1.75) <= 2, '175%', undefined, start);
  pressKeys(display, ['ctrl+0']);
  await waitInPage(driver, (start) => window.innerWidth === start, 'back to 100%', undefined, start);
  assert.equal(Number(readFileSync(file, 'utf8')), 1);
});

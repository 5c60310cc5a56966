// The window as the desktop sees it: opened with two bare paths (as the file manager's
// "Open with" passes them), its title names both sides, its class is the desktop entry's
// StartupWMClass, it carries the icon in both sizes, and a size and place set in one run
// come back in the next from the config folder.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { requireProgram, runE2e, startZentrel } from '../harness.mjs';
import { fixtureFolder, sqlite, waitInPage, webFolder } from '../pages/page_helpers.mjs';

const folder = fixtureFolder('zentrel-desktop-window-e2e-');
const configHome = path.join(folder, 'config');
const left = path.join(folder, 'shop_v1.db');
const right = path.join(folder, 'shop_v2.db');
sqlite(left, "CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO item VALUES (1, 'one');");
sqlite(right, "CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO item VALUES (1, 'One');");
const options = { args: ['--web-dir', webFolder(), left, right], env: { XDG_CONFIG_HOME: configHome } };

function x11(program, display, args) {
  const result = spawnSync(program, args, { encoding: 'utf8', env: { ...process.env, DISPLAY: display } });
  assert.equal(result.status, 0, `${program} ${args.join(' ')}: ${result.stderr}`);
  return result.stdout.trim();
}

// The program's top-level window: the one shown of its class (GTK adds a hidden one).
function programWindow(display) {
  const ids = x11('xdotool', display, ['search', '--onlyvisible', '--class', 'Zentrel']).split('\n');
  assert.equal(ids.length, 1, `one visible window of class Zentrel: ${ids}`);
  return { id: ids[0], name: x11('xdotool', display, ['getwindowname', ids[0]]) };
}

await runE2e('the desktop window: title, class, icon, remembered size and place', options, async (app) => {
  requireProgram('xdotool');
  requireProgram('xprop');
  const { driver, display } = app;
  await waitInPage(driver, () => location.pathname.endsWith('db.html') && new URLSearchParams(location.search).has('left'), 'the database page');

  const window = programWindow(display);
  assert.equal(window.name, 'shop_v1.db \u2194 shop_v2.db \u2014 Zentrel');
  assert.equal(x11('xprop', display, ['-id', window.id, 'WM_CLASS']), 'WM_CLASS(STRING) = "Zentrel", "Zentrel"');
  // xprop cuts long properties short unless told how much to read.
  const icon = x11('xprop', display, ['-id', window.id, '-len', '1000000', '-notype', '_NET_WM_ICON']);
  assert.match(icon, /Icon \(48 x 48\)/);
  assert.match(icon, /Icon \(256 x 256\)/);

  const chosen = { x: 60, y: 40, width: 1000, height: 700 };
  await driver.manage().window().setRect(chosen);
  await app.close();
  const saved = JSON.parse(readFileSync(path.join(configHome, 'Zentrel', 'window.json'), 'utf8'));
  assert.deepEqual({ width: saved.width, height: saved.height, maximized: saved.maximized }, { width: 1000, height: 700, maximized: false });

  const again = await startZentrel(options);
  try {
    const rect = await again.driver.manage().window().getRect();
    assert.deepEqual(rect, chosen);
  } finally {
    await again.close();
  }
});

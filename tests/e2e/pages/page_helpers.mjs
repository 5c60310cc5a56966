// Shared pieces of the page tests: fixtures made from text, the built page folder, and
// waiting for what the page shows.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { artifactsFolder, zentrelBinary } from '../harness.mjs';

export { By };

// Generous: the tests share the machine with builds and other windows.
const kWaitMs = 45000;

/** A temporary folder removed when the test process ends. */
export function fixtureFolder(prefix) {
  const folder = mkdtempSync(path.join(os.tmpdir(), prefix));
  process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
  return folder;
}

export function sqlite(file, statements) {
  const result = spawnSync('sqlite3', [file], { input: statements, encoding: 'utf8' });
  assert.equal(result.status, 0, `sqlite3 failed: ${result.stderr}`);
}

export function sqliteQuery(file, statement) {
  const result = spawnSync('sqlite3', [file, statement], { encoding: 'utf8' });
  assert.equal(result.status, 0, `sqlite3 failed: ${result.stderr}`);
  return result.stdout.trim();
}

/** The pages built beside the binary under test. */
export function webFolder() {
  return path.join(path.dirname(zentrelBinary()), 'web');
}

// A script run while the page navigates away fails with the page it ran in; the next poll
// runs in the new page.
function interruptedByNavigation(error) {
  return error.name === 'NoSuchFrameError' || /unload/i.test(error.message ?? '');
}

/** Polls fn (run in the page) until it returns a truthy value; returns that value. */
export async function waitInPage(driver, fn, description, timeoutMs = kWaitMs, ...args) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await driver.executeScript(fn, ...args);
    } catch (error) {
      if (!interruptedByNavigation(error)) throw error;
      last = undefined;
    }
    if (last) return last;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`Timed out waiting for ${description} (last: ${JSON.stringify(last)})`);
}

// Rows of virtual lists are redrawn at any moment, so no element handle is kept here.
export async function waitForSelector(driver, selector, timeoutMs = kWaitMs) {
  await waitInPage(driver, (s) => !!document.querySelector(s), `element ${selector}`, timeoutMs, selector);
}

export async function textOf(driver, selector) {
  return driver.executeScript((s) => document.querySelector(s)?.textContent ?? null, selector);
}

export async function click(driver, selector) {
  await waitInPage(driver, (s) => document.querySelector(s) && !document.querySelector(s).disabled, `${selector} enabled`, kWaitMs, selector);
  for (let attempt = 0; ; attempt++) {
    try {
      await driver.findElement(By.css(selector)).click();
      return;
    } catch (error) {
      if (error.name !== 'StaleElementReferenceError' || attempt >= 4) throw error;
    }
  }
}

/** Waits for a banner of the kind whose text contains the words. */
export async function waitForBanner(driver, kind, words, timeoutMs = kWaitMs) {
  return waitInPage(
    driver,
    (kind, words) => [...document.querySelectorAll(`.banner.${kind}`)].map((banner) => banner.textContent).find((text) => text.includes(words)) ?? null,
    `a ${kind} banner with "${words}"`,
    timeoutMs,
    kind,
    words,
  );
}

export async function pressKeys(driver, ...keys) {
  await driver.actions().sendKeys(...keys).perform();
}

export async function screenshot(driver, name) {
  const folder = artifactsFolder();
  if (!folder) return;
  const { writeFileSync } = await import('node:fs');
  writeFileSync(path.join(folder, `${name}.png`), await driver.takeScreenshot(), 'base64');
}

/** Waits until the page's worker has answered everything it asked. */
export async function waitIdle(driver) {
  await waitInPage(driver, () => !document.querySelector('.status-bar .busy:not([hidden])'), 'the page to be idle');
}

/** Presses key with the modifier held (Key.SHIFT, Key.CONTROL, Key.ALT). */
export async function pressChord(driver, modifier, key) {
  await driver.actions().keyDown(modifier).sendKeys(key).keyUp(modifier).perform();
}

// What a window manager does for the close button: a WM_DELETE_WINDOW message to the
// top-level window of that title. Xvfb runs no window manager, so a small X client made
// here sends it (the X headers come with the window toolkit's development package).
const kWindowManagerSource = `
#include <X11/Xlib.h>
#include <string.h>
/* The title, or a title that ends with " \u2014 " and it ("a.db \u2194 b.db \u2014 Zentrel"). */
static int titled(const char* name, const char* title) {
  if (strcmp(name, title) == 0) return 1;
  size_t nameLength = strlen(name), titleLength = strlen(title);
  const char* dash = " \u2014 ";
  size_t dashLength = strlen(dash);
  return nameLength > titleLength + dashLength && strcmp(name + nameLength - titleLength, title) == 0 &&
         strncmp(name + nameLength - titleLength - dashLength, dash, dashLength) == 0;
}
/* The UTF-8 title (_NET_WM_NAME); WM_NAME holds other characters in another encoding. */
static char* utf8Name(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* value = 0;
  Atom property = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (XGetWindowProperty(display, window, property, 0, 4096, False, utf8, &type, &format, &count, &after, &value) == Success &&
      value && type == utf8) return (char*)value;
  if (value) XFree(value);
  char* name = 0;
  return XFetchName(display, window, &name) ? name : 0;
}
static Window find(Display* display, Window window, const char* title) {
  XWindowAttributes attributes;
  /* Only shown windows count: GTK's hidden group leader carries the program's name too. */
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    char* name = utf8Name(display, window);
    int same = name && titled(name, title);
    if (name) XFree(name);
    if (same) return window;
  }
  Window root, parent, *children = 0;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; i++) found = find(display, children[i], title);
  if (children) XFree(children);
  return found;
}
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Display* display = XOpenDisplay(0);
  if (!display) return 2;
  Window window = find(display, DefaultRootWindow(display), argv[2]);
  if (!window) return 3;
  if (strcmp(argv[1], "close") == 0) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
  }
  XCloseDisplay(display);
  return 0;
}
`;

/** { close(title), exists(title) } for shown windows on the display, as a window manager sees
 * them; a window whose title names its two sides before " — Zentrel" counts as "Zentrel". */
export function windowManager(display) {
  const program = path.join(fixtureFolder('zentrel-wm-'), 'wm');
  const built = spawnSync('cc', ['-x', 'c', '-', '-o', program, '-lX11'], { input: kWindowManagerSource, encoding: 'utf8' });
  assert.equal(built.status, 0, `the window-manager stand-in did not build: ${built.stderr}`);
  const run = (verb, title) => spawnSync(program, [verb, title], { env: { ...process.env, DISPLAY: display } }).status;
  return {
    close: (title) => assert.equal(run('close', title), 0, `no window "${title}" to close`),
    exists: (title) => run('exists', title) === 0,
  };
}

// Starts the real Zentrel window for an end-to-end test: a private X server (Xvfb), Debian's
// WebKitWebDriver, and build/bin/zentrel --automation launched by the driver with the given
// options, and hands back a selenium-webdriver session on that window. Everything started
// here is stopped by close(). When the display stack cannot run on this machine at all
// (no Xvfb, no driver, or the X server does not come up), tests exit with SKIP_CODE, which
// CTest reports as skipped; any later failure is a real failure.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, existsSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder } from 'selenium-webdriver';

export const SKIP_CODE = 77;

const here = path.dirname(fileURLToPath(import.meta.url));
export const repositoryRoot = path.resolve(here, '..', '..');

export class SkipError extends Error {}

// The zentrel under test: ZENTREL_BINARY (set by CTest) or the default build.
export function zentrelBinary() {
  return process.env.ZENTREL_BINARY || path.join(repositoryRoot, 'build', 'bin', 'zentrel');
}

export function findProgram(name) {
  const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
  return found.status === 0 ? found.stdout.trim() : null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function stopProcess(child, signal = 'SIGTERM') {
  return new Promise((resolve) => {
    if (!child || child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill(signal);
  });
}

// A private X server on a display number it picks itself; resolves with ":N".
export function startXvfb(program) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, ['-displayfd', '3', '-screen', '0', '1280x820x24', '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let errors = '';
    let number = '';
    const timer = setTimeout(() => reject(new SkipError(`Xvfb did not report a display: ${errors}`)), 60000);
    child.stderr.on('data', (chunk) => (errors += chunk));
    child.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) {
        clearTimeout(timer);
        resolve({ child, display: `:${number.trim()}` });
      }
    });
    child.on('error', (error) => reject(new SkipError(`Xvfb cannot start: ${error.message}`)));
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new SkipError(`Xvfb exited with ${code}: ${errors}`));
    });
  });
}

async function waitForDriver(port, driverProcess, log) {
  const deadline = Date.now() + 60000;
  while (Date.now() < deadline) {
    if (driverProcess.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${log()}`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error(`WebKitWebDriver did not answer on port ${port}: ${log()}`);
}

// The zentrel binary, when it was built with its window (the build says so in
// ZENTREL_WINDOW_BUILT; a build without GTK/WebKit cannot run these tests at all).
export function requireWindowBinary() {
  if (process.env.ZENTREL_WINDOW_BUILT === '0') throw new SkipError('zentrel was built without the window (ZT_BUILD_HOST=OFF)');
  const binary = zentrelBinary();
  if (!existsSync(binary)) throw new Error(`zentrel not built: ${binary}`);
  return binary;
}

// The full path of a program of the display stack, or a skip when it is not installed.
export function requireProgram(name) {
  const program = findProgram(name);
  if (!program) throw new SkipError(`${name} is not installed (scripts/setup installs it)`);
  return program;
}

// Where tests leave screenshots for a person to look at.
export function artifactsFolder() {
  const folder = process.env.ZENTREL_E2E_ARTIFACTS || path.join(os.tmpdir(), 'zentrel-e2e-artifacts');
  mkdirSync(folder, { recursive: true });
  return folder;
}

// Starts the window. options:
//   args           zentrel options ("--automation" is added), e.g. ['--web-dir', folder, '--left', file]
//   env            extra environment for the driver and the program
//   dialogAnswers  answers for pickFile/saveFile in the order the dialogs open, instead of
//                  showing them: { path: '/chosen' }, { cancelled: true }, or
//                  { failure: 'create' | 'error' }; once used up, dialogs answer cancelled
// The program gets a fresh XDG_DATA_HOME (its web storage and file-manager verbs) and
// XDG_CONFIG_HOME (the window's size and place), unless `env` names others.
// Returns { driver, display, dataHome, tempFolder, appLog(), close() }.
export async function startZentrel({ args = [], env = {}, dialogAnswers = null } = {}) {
  const binary = requireWindowBinary();
  const xvfbProgram = requireProgram('Xvfb');
  const driverProgram = requireProgram('WebKitWebDriver');

  const tempFolder = mkdtempSync(path.join(os.tmpdir(), 'zentrel-e2e-'));
  const dataHome = path.join(tempFolder, 'data');
  const started = { tempFolder };
  try {
    const xvfb = await startXvfb(xvfbProgram);
    started.xvfb = xvfb.child;

    // Its own config folder too: the window writes its size and place there.
    const configHome = path.join(tempFolder, 'config');
    const childEnv = { ...process.env, DISPLAY: xvfb.display, XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: configHome, ...env };
    delete childEnv.WAYLAND_DISPLAY;
    if (dialogAnswers) {
      const answersFile = path.join(tempFolder, 'dialog-answers.json');
      writeFileSync(answersFile, JSON.stringify(dialogAnswers));
      childEnv.ZENTREL_TEST_DIALOG_ANSWERS = answersFile;
    }
    const port = await freePort();
    let driverLog = '';
    const driverProcess = spawn(driverProgram, [`--port=${port}`], { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
    driverProcess.stdout.on('data', (chunk) => (driverLog += chunk));
    driverProcess.stderr.on('data', (chunk) => (driverLog += chunk));
    started.driverProcess = driverProcess;
    await waitForDriver(port, driverProcess, () => driverLog);

    const capabilities = {
      browserName: 'zentrel',
      // The driver passes only the arguments it is given; the window accepts control only with --automation.
      'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
    };
    const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
    started.driver = driver;
    // Generous: the whole suite may run in parallel on a busy machine.
    await driver.manage().setTimeouts({ script: 120000, pageLoad: 120000 });

    return {
      driver,
      display: xvfb.display,
      dataHome,
      tempFolder,
      appLog: () => driverLog,
      close: () => stopAll(started),
    };
  } catch (error) {
    await stopAll(started);
    throw error;
  }
}

async function stopAll(started) {
  if (started.driver) {
    try {
      await started.driver.quit();  // closes the window; the program then ends by itself
    } catch {
      // the session may already be gone
    }
    started.driver = null;
  }
  await stopProcess(started.driverProcess);
  await stopProcess(started.xvfb);
  if (started.tempFolder) rmSync(started.tempFolder, { recursive: true, force: true });
}

// Runs one test body with a started window; maps "cannot run here" to the skip code and
// any failure to exit code 1, and always cleans up.
export async function runE2e(name, options, body) {
  let app = null;
  try {
    app = await startZentrel(typeof options === 'function' ? await options() : options);
    await body(app);
    console.log(`ok - ${name}`);
    await app.close();
    process.exit(0);
  } catch (error) {
    if (app) await app.close().catch(() => {});
    if (error instanceof SkipError) {
      console.log(`skip - ${name}: ${error.message}`);
      process.exit(SKIP_CODE);
    }
    console.error(`not ok - ${name}`);
    console.error(error && error.stack ? error.stack : error);
    if (app) console.error(`--- driver and program output ---\n${app.appLog()}`);
    process.exit(1);
  }
}

// Sends one message through the page's bridge and collects what arrives until the reply
// with the same id (every event and reply, in arrival order). Runs in the page.
export async function exchange(driver, message, timeoutMs = 60000) {
  return driver.executeAsyncScript(
    function (message, timeoutMs, done) {
      const received = [];
      const webview = window.chrome && window.chrome.webview;
      if (!webview) return done({ error: 'no bridge' });
      const timer = setTimeout(() => {
        webview.removeEventListener('message', listener);
        done({ timedOut: true, received });
      }, timeoutMs);
      function listener(event) {
        received.push(event.data);
        const data = event.data;
        if (data && data.id === message.id && data.type !== 'progress') {
          clearTimeout(timer);
          webview.removeEventListener('message', listener);
          done({ received });
        }
      }
      webview.addEventListener('message', listener);
      webview.postMessage(message);
    },
    message,
    timeoutMs,
  );
}

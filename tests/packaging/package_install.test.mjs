// Installs the built package on this machine with apt-get, uses the installed program
// (version, a ping and a DuckDB-backed db.open through --stdio, the runtime loaded from
// /usr/lib/zentrel, the window library loaded only for a window), checks that the desktop registered the entry, the MIME types and the
// icons, then purges the package and checks that nothing of it is left. Changes the
// machine, so it runs only as root and only where no zentrel is installed already; CTest
// runs it under a lock so two runs on one machine take turns.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SkipError, builtPackage, mustRun, requirePrograms, run, runTest } from './package_support.mjs';

const aptOptions = ['-o', 'DPkg::Lock::Timeout=300', '-y', '-q'];
const aptEnvironment = { ...process.env, DEBIAN_FRONTEND: 'noninteractive' };

function isInstalled() {
  return run('dpkg-query', ['-W', '-f=${Status}', 'zentrel']).stdout.includes('install ok installed');
}

// Requests in, one parsed reply per line out.
function askInstalled(requests, options) {
  const input = requests.map((request) => JSON.stringify(request)).join('\n') + '\n';
  const result = mustRun('/usr/bin/zentrel', ['--stdio'], { ...options, input });
  return { replies: result.stdout.trim().split('\n').map((line) => JSON.parse(line)), stderr: result.stderr };
}

await runTest('package install', async () => {
  if (process.getuid() !== 0) throw new SkipError('installing a package needs root; run as root (CI does) to test the install');
  requirePrograms('apt-get', 'dpkg-query', 'desktop-file-validate', 'appstreamcli', 'update-desktop-database', 'xdg-mime');
  if (isInstalled() || existsSync('/usr/bin/zentrel')) {
    throw new SkipError('zentrel is already installed here; this test would remove it');
  }
  const { path: deb, version } = builtPackage();
  const work = mkdtempSync(path.join(os.tmpdir(), 'zentrel-install-'));
  let installedFiles = [];
  try {
    mustRun('apt-get', [...aptOptions, 'install', path.resolve(deb)], { env: aptEnvironment });
    assert.ok(isInstalled(), 'dpkg does not list zentrel as installed');
    installedFiles = mustRun('dpkg-query', ['-L', 'zentrel']).stdout.trim().split('\n');

    // The installed program in a neutral place: its own home, its own working folder, so
    // nothing of the build tree can stand in for what the package put in /usr/lib/zentrel.
    const home = path.join(work, 'home');
    const cwd = path.join(work, 'cwd');
    mkdirSync(home, { recursive: true });
    mkdirSync(cwd, { recursive: true });
    const userEnvironment = {
      PATH: '/usr/bin:/bin',
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local', 'share'),
      XDG_DATA_DIRS: '/usr/local/share:/usr/share',
    };
    assert.equal(mustRun('zentrel', ['--version'], { env: userEnvironment, cwd }).stdout.trim(), `zentrel ${version}`);

    const left = path.join(work, 'left.csv');
    const right = path.join(work, 'right.csv');
    writeFileSync(left, 'id,name\n1,one\n2,two\n');
    writeFileSync(right, 'id,name\n1,one\n2,TWO\n3,three\n');
    const { replies, stderr } = askInstalled(
      [
        { type: 'ping', id: 1 },
        { type: 'db.open', id: 2, leftPath: left, rightPath: right },
        { type: 'table.compare', id: 3, left: 'data', right: 'data' },
      ],
      { env: { ...userEnvironment, LD_DEBUG: 'files' }, cwd },
    );
    assert.deepEqual(replies[0], { type: 'pong', id: 1, engine: 'cpp-native', version });
    assert.equal(replies[1].type, 'opened');
    assert.equal(replies[1].result.kind, 'ok', JSON.stringify(replies[1]));
    assert.deepEqual(replies[1].result.formats, { left: 'csv', right: 'csv' });
    assert.equal(replies[2].type, 'tableCompared', JSON.stringify(replies[2]));
    assert.deepEqual(replies[2].summary.counts, { same: 1, changed: 1, leftOnly: 0, rightOnly: 1 });
    assert.match(stderr, /file=\/usr\/lib\/zentrel\/libduckdb\.so \[0\];\s+dynamically loaded by/, 'libduckdb.so came from elsewhere');
    assert.doesNotMatch(stderr, /libwebkit2gtk/, 'the stdio driver mapped WebKit');

    // A window start loads the window library from the package; without a display it
    // then says so and fails.
    const windowStart = run('zentrel', ['--left', left], { env: { ...userEnvironment, LD_DEBUG: 'files' }, cwd });
    assert.equal(windowStart.status, 1, windowStart.stderr.slice(-2000));
    assert.match(windowStart.stderr, /file=\/usr\/lib\/zentrel\/libzentrel-window\.so \[0\];\s+dynamically loaded by/);
    assert.match(windowStart.stderr, /cannot open a display/);

    mustRun('desktop-file-validate', ['/usr/share/applications/Zentrel.desktop']);
    mustRun('appstreamcli', ['validate', '--no-net', '/usr/share/metainfo/io.zentrel.Zentrel.metainfo.xml']);

    // Registered with the desktop: the entry answers for the types it lists, the new
    // MIME type is in the system's database, the icons are in the theme.
    mustRun('update-desktop-database', ['/usr/share/applications']);
    for (const type of ['application/vnd.sqlite3', 'application/x-duckdb', 'application/vnd.apache.parquet', 'text/csv']) {
      const answer = mustRun('xdg-mime', ['query', 'default', type], { env: { ...userEnvironment, XDG_CURRENT_DESKTOP: '' } });
      assert.equal(answer.stdout.trim(), 'Zentrel.desktop', `default application for ${type}`);
    }
    assert.ok(existsSync('/usr/share/mime/application/x-duckdb.xml'), 'application/x-duckdb is not in the MIME database');
    for (const icon of ['48x48/apps/zentrel.png', '256x256/apps/zentrel.png', 'scalable/apps/zentrel.svg']) {
      assert.ok(existsSync(`/usr/share/icons/hicolor/${icon}`), `the icon ${icon} is not in the theme`);
    }
    assert.ok(existsSync('/usr/share/man/man1/zentrel.1.gz'), 'the manual page is not installed');
  } finally {
    if (isInstalled()) mustRun('apt-get', [...aptOptions, 'purge', 'zentrel'], { env: aptEnvironment });
    rmSync(work, { recursive: true, force: true });
  }

  // Nothing left: no file of the package, none of its own folders, and the desktop's
  // caches no longer name it.
  assert.ok(!isInstalled(), 'zentrel is still installed');
  const remaining = installedFiles.filter((file) => /zentrel/i.test(file) && existsSync(file));
  assert.deepEqual(remaining, [], 'files of the package remain after the purge');
  assert.ok(!existsSync('/usr/share/mime/application/x-duckdb.xml'), 'application/x-duckdb is still in the MIME database');
  const cache = run('grep', ['-l', 'Zentrel.desktop', '/usr/share/applications/mimeinfo.cache']);
  assert.notEqual(cache.status, 0, 'mimeinfo.cache still names Zentrel.desktop');
});

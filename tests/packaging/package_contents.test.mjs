// The built Debian package as a file, without installing it: where each file lands, the
// control fields with the dependencies dpkg-shlibdeps found, one version everywhere, no
// path of the build machine inside, lintian without errors, a valid desktop entry and
// metainfo, icons of the right sizes, and MIME magic that recognises DuckDB and Parquet
// files without their extensions.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, copyFileSync, mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { builtPackage, controlField, hasProgram, mustRun, pngSize, requirePrograms, run, runTest } from './package_support.mjs';

const work = mkdtempSync(path.join(os.tmpdir(), 'zentrel-package-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

function filesBelow(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return filesBelow(full);
    return entry.isFile() ? [full] : [];
  });
}

await runTest('package contents', async () => {
  requirePrograms('dpkg-deb', 'lintian', 'desktop-file-validate', 'appstreamcli', 'dpkg-parsechangelog');
  const { path: deb, version } = builtPackage();
  assert.equal(path.basename(deb), `zentrel_${version}_amd64.deb`);

  // Control fields; the library dependencies come from dpkg-shlibdeps, not from a list.
  assert.equal(controlField(deb, 'Package'), 'zentrel');
  assert.equal(controlField(deb, 'Version'), version);
  assert.equal(controlField(deb, 'Architecture'), 'amd64');
  const depends = controlField(deb, 'Depends').split(',').map((item) => item.trim().split(' ')[0]);
  for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libc6']) assert.ok(depends.includes(library), `Depends lacks ${library}: ${depends}`);

  const root = path.join(work, 'root');
  mustRun('dpkg-deb', ['--extract', deb, root]);
  const expected = [
    'usr/bin/zentrel',
    'usr/lib/zentrel/libduckdb.so',
    'usr/lib/zentrel/libzentrel-window.so',
    'usr/lib/zentrel/web/index.html',
    'usr/share/applications/Zentrel.desktop',
    'usr/share/metainfo/io.zentrel.Zentrel.metainfo.xml',
    'usr/share/mime/packages/zentrel.xml',
    'usr/share/icons/hicolor/scalable/apps/zentrel.svg',
    'usr/share/icons/hicolor/48x48/apps/zentrel.png',
    'usr/share/icons/hicolor/256x256/apps/zentrel.png',
    'usr/share/man/man1/zentrel.1.gz',
    'usr/share/doc/zentrel/copyright',
    'usr/share/doc/zentrel/changelog.gz',
  ];
  for (const file of expected) assert.ok(statSync(path.join(root, file), { throwIfNoEntry: false })?.isFile(), `the package lacks /${file}`);
  assert.ok(statSync(path.join(root, 'usr/bin/zentrel')).mode & 0o111, 'zentrel is not executable');
  for (const size of [48, 256]) {
    assert.deepEqual(pngSize(readFileSync(path.join(root, `usr/share/icons/hicolor/${size}x${size}/apps/zentrel.png`))), { width: size, height: size });
  }

  // One version: the package, the program, the changelog and the newest AppStream release.
  assert.equal(mustRun(path.join(root, 'usr/bin/zentrel'), ['--version']).stdout.trim(), `zentrel ${version}`);
  const changelog = path.join(work, 'changelog');
  writeFileSync(changelog, mustRun('gzip', ['-dc', path.join(root, 'usr/share/doc/zentrel/changelog.gz')]).stdout);
  assert.equal(mustRun('dpkg-parsechangelog', ['-l', changelog, '-S', 'Version']).stdout.trim(), version);
  const metainfo = readFileSync(path.join(root, 'usr/share/metainfo/io.zentrel.Zentrel.metainfo.xml'), 'utf8');
  assert.equal(/<release version="([^"]+)"/.exec(metainfo)?.[1], version, 'the newest release in the metainfo');

  // Nothing of the machine that built it: neither the source nor the build folder.
  const buildPaths = [process.env.ZENTREL_SOURCE_DIR, process.env.ZENTREL_BUILD_DIR].filter(Boolean);
  assert.ok(buildPaths.length === 2, 'ZENTREL_SOURCE_DIR and ZENTREL_BUILD_DIR are set by CTest');
  for (const file of filesBelow(root)) {
    const bytes = readFileSync(file);
    for (const buildPath of buildPaths) assert.equal(bytes.indexOf(buildPath), -1, `${file} holds the build path ${buildPath}`);
  }

  const desktop = path.join(root, 'usr/share/applications/Zentrel.desktop');
  const validated = mustRun('desktop-file-validate', [desktop]);
  assert.doesNotMatch(validated.stdout + validated.stderr, /error:|warning:/, 'desktop-file-validate');
  const entry = Object.fromEntries(
    readFileSync(desktop, 'utf8').split('\n').filter((line) => line.includes('=')).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
  );
  assert.equal(entry.Exec, 'zentrel %F');
  assert.equal(entry.StartupWMClass, 'Zentrel');
  assert.equal(entry.Icon, 'zentrel');
  assert.deepEqual(entry.MimeType.split(';').filter(Boolean).sort(), [
    'application/json',
    'application/vnd.apache.parquet',
    'application/vnd.sqlite3',
    'application/x-duckdb',
    'application/x-ndjson',
    'application/x-sqlite3',
    'text/csv',
  ]);
  mustRun('appstreamcli', ['validate', '--no-net', path.join(root, 'usr/share/metainfo/io.zentrel.Zentrel.metainfo.xml')]);

  const lintian = run('lintian', ['--fail-on', 'error', deb]);
  console.log(`lintian:\n${lintian.stdout}`);
  assert.equal(lintian.status, 0, `lintian reports errors:\n${lintian.stdout}\n${lintian.stderr}`);

  // The MIME types recognised by content alone, as the file manager would: a database
  // made by DuckDB, a Parquet file, next to the system's own types.
  if (hasProgram('update-mime-database') && hasProgram('gio')) {
    const share = path.join(work, 'share');
    mkdirSync(path.join(share, 'mime', 'packages'), { recursive: true });
    copyFileSync('/usr/share/mime/packages/freedesktop.org.xml', path.join(share, 'mime', 'packages', 'freedesktop.org.xml'));
    copyFileSync(path.join(root, 'usr/share/mime/packages/zentrel.xml'), path.join(share, 'mime', 'packages', 'zentrel.xml'));
    mustRun('update-mime-database', [path.join(share, 'mime')]);
    // A DuckDB file starts with an 8-byte checksum, then "DUCK" and the storage version.
    const duckdbHeader = Buffer.alloc(4096);
    duckdbHeader.write('DUCK', 8, 'latin1');
    duckdbHeader.writeUInt32LE(64, 12);
    const samples = [
      { name: 'database-without-extension', bytes: duckdbHeader, type: 'application/x-duckdb' },
      { name: 'table-without-extension', bytes: Buffer.from('PAR1\u0015\u0004\u0015\u0010PAR1', 'latin1'), type: 'application/vnd.apache.parquet' },
      { name: 'rows.ndjson', bytes: Buffer.from('{"a":1}\n{"a":2}\n'), type: 'application/x-ndjson' },
      { name: 'not-duckdb', bytes: Buffer.from('DUCK at the start is not the header\n'), type: 'text/plain' },
    ];
    const environment = { ...process.env, XDG_DATA_DIRS: share, XDG_DATA_HOME: path.join(work, 'no-data-home') };
    for (const sample of samples) {
      const file = path.join(work, sample.name);
      writeFileSync(file, sample.bytes);
      const info = mustRun('gio', ['info', '--attributes=standard::content-type', file], { env: environment }).stdout;
      assert.match(info, new RegExp(`content-type: ${sample.type.replace('.', '\\.')}\\n`), `${sample.name}: ${info}`);
    }
  } else {
    console.log('note: update-mime-database or gio missing; the MIME magic was not checked');
  }
});

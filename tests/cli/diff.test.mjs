// `zentrel diff` run as a user runs it: each kind equal and different, both formats, the
// faults a user can make, and git's difftool loop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, existsSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

// An implementation of JSON Patch that owes nothing to ours.
const jsonpatch = createRequire(import.meta.url)('fast-json-patch');

const zentrel = process.env.ZENTREL_BINARY;
const work = mkdtempSync(path.join(os.tmpdir(), 'zt-cli-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

function file(name, text) {
  const full = path.join(work, name);
  mkdirSync(path.dirname(full), { recursive: true });
  writeFileSync(full, text);
  return full;
}

function database(name, sql) {
  const full = path.join(work, name);
  const made = spawnSync('sqlite3', [full, sql], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  return full;
}

function diff(args, options = {}) {
  const run = spawnSync(zentrel, ['diff', ...args], { encoding: 'utf8', env: { ...process.env, NO_COLOR: '' }, ...options });
  return { status: run.status, out: run.stdout, err: run.stderr };
}

const shopV1 = database('shop_v1.db',
  "create table items(id integer primary key, name text); insert into items values(1,'pen'),(2,'ink'),(3,'pad');" +
  'create table notes(t text); create table gone(x);');
const shopV2 = database('shop_v2.db',
  "create table items(id integer primary key, name text); insert into items values(1,'pen'),(2,'INK'),(4,'cap');" +
  'create table notes(t text); create table added(y);');
const shopCopy = database('shop_copy.db',
  "create table items(id integer primary key, name text); insert into items values(1,'pen'),(2,'ink'),(3,'pad');" +
  'create table notes(t text); create table gone(x);');
const configA = file('config_a.json', '{"servers":[{"host":"a","port":8080}],"name":"x","debug":false}');
const configB = file('config_b.json', '{"servers":[{"host":"a","port":8081}],"name":"y","debug":false,"new":1}');
const configSame = file('config_same.json', '{ "debug": false, "name": "x", "servers": [{"port": 8080, "host": "a"}] }');
const notesA = file('notes_a.txt', 'one\ntwo\nthree\nfour\n');
const notesB = file('notes_b.txt', 'one\nTWO\nthree\nfour\n');
const notesSame = file('notes_same.txt', 'one\ntwo\nthree\nfour\n');
file('tree_a/same.txt', 'same\n');
file('tree_a/changed.txt', 'old\n');
file('tree_a/removed.txt', 'gone\n');
file('tree_a/sub/deep.txt', 'deep\n');
file('tree_b/same.txt', 'same\n');
file('tree_b/changed.txt', 'new\n');
file('tree_b/added.txt', 'here\n');
file('tree_b/sub/deep.txt', 'deep\n');
const treeA = path.join(work, 'tree_a');
const treeB = path.join(work, 'tree_b');

test('each kind answers 0 when equal and 1 when different, with a summary a person reads', () => {
  const cases = [
    { name: 'databases differ', args: [shopV1, shopV2], status: 1,
      lines: ['M table items: different', '- table gone: left only', '+ table added: right only', '= table notes: same'] },
    { name: 'databases equal', args: [shopV1, shopCopy], status: 0, lines: ['= table items: same'] },
    { name: 'rows counted', args: [shopV1, shopV2, '--rows'], status: 1,
      lines: ['M table items: different, rows: 1 changed, 1 left only, 1 right only'] },
    { name: 'json differs', args: [configA, configB], status: 1, lines: ['differences', '$.name: "x" → "y"', '+ $.new: (absent) → 1'] },
    { name: 'json equal in another spelling', args: [configA, configSame], status: 0, lines: ['0 differences'] },
    { name: 'text differs', args: [notesA, notesB], status: 1, lines: ['-two', '+TWO', ' one', '@@ -1,4 +1,4 @@'] },
    { name: 'text equal', args: [notesA, notesSame], status: 0, lines: [] },
    { name: 'folders differ', args: [treeA, treeB], status: 1, lines: ['M changed.txt', '- removed.txt', '+ added.txt'] },
    { name: 'a folder equals itself', args: [treeA, treeA], status: 0, lines: [] },
  ];
  for (const c of cases) {
    const run = diff(c.args);
    assert.equal(run.status, c.status, `${c.name}: ${run.err}`);
    for (const line of c.lines) assert.ok(run.out.includes(line), `${c.name}: missing "${line}" in\n${run.out}`);
    if (c.status === 0 && c.lines.length === 0) assert.equal(run.out, '', c.name);
  }
  assert.ok(!diff([treeA, treeB]).out.includes('same.txt'), 'equal files are not listed');
  assert.ok(!diff([notesA, notesB, '-U', '0']).out.includes(' one'), 'no context with -U 0');
});

test('--format json gives one document with stable keys for scripts', () => {
  const database = JSON.parse(diff([shopV1, shopV2, '--format', 'json', '--rows']).out);
  assert.equal(database.kind, 'database');
  assert.equal(database.different, true);
  const items = database.tables.find((t) => t.left === 'items');
  assert.deepEqual(items.rows, { changed: 1, leftOnly: 1, rightOnly: 1, same: 1 });

  const json = JSON.parse(diff([configA, configB, '--format', 'json']).out);
  assert.deepEqual(json.differences.map((d) => d.path).sort(), ['$.name', '$.new', '$.servers[0].port'].sort());
  assert.equal(JSON.parse(diff([configA, configSame, '--format', 'json']).out).different, false);

  const folders = JSON.parse(diff([treeA, treeB, '--format', 'json']).out);
  assert.deepEqual(folders.entries.map((e) => [e.path, e.status]).sort(),
    [['added.txt', 'rightOnly'], ['changed.txt', 'changed'], ['removed.txt', 'leftOnly']]);
});

test('CSV rows pair by the proposed key, by the columns named, or by position when asked', () => {
  // 3 rows deleted, 2 inserted and one price changed: by position nearly every row after
  // the first insertion would count as changed.
  const header = 'id,sku,price\n';
  const row = (id) => `${id},sku${id},${id * 10}\n`;
  let left = header;
  let right = header;
  for (let id = 1; id <= 200; id++) {
    left += row(id);
    if (id === 20) right += '900,sku900,1\n';
    if (![5, 60, 150].includes(id)) right += id === 100 ? '100,sku100,7\n' : row(id);
    if (id === 120) right += '901,sku901,1\n';
  }
  const csvLeft = file('stock_left.csv', left);
  const csvRight = file('stock_right.csv', right);
  const cases = [
    { name: 'proposed key', args: [], status: 1, line: 'rows by id: 1 changed, 3 left only, 2 right only' },
    { name: 'named key', args: ['--key', 'sku'], status: 1, line: 'rows by sku: 1 changed, 3 left only, 2 right only' },
    { name: 'by position', args: ['--by-position'], status: 1, line: 'rows: ' },
    { name: 'a key that repeats', args: ['--key', 'price'], status: 2, error: 'not unique' },
    { name: 'a column one side lacks', args: ['--key', 'colour'], status: 2, error: 'colour' },
    { name: 'both ways of pairing', args: ['--key', 'id', '--by-position'], status: 2, error: 'exclude each other' },
  ];
  for (const c of cases) {
    const run = diff([csvLeft, csvRight, '--rows', ...c.args]);
    assert.equal(run.status, c.status, `${c.name}: ${run.err}`);
    if (c.line) assert.ok(run.out.includes(c.line), `${c.name}: missing "${c.line}" in\n${run.out}`);
    if (c.error) assert.ok(run.err.includes(c.error), `${c.name}: ${run.err}`);
  }
  assert.ok(!diff([csvLeft, csvRight, '--rows', '--by-position']).out.includes('by id'));
  const document = JSON.parse(diff([csvLeft, csvRight, '--rows', '--format', 'json']).out);
  assert.deepEqual(document.tables[0].key, ['id']);
  assert.equal(diff([shopV1, shopV2, '--rows', '--key', 'id']).status, 2, 'SQLite rows pair by their own key');
});

test('colour only when asked for or on a terminal', () => {
  assert.ok(!diff([notesA, notesB]).out.includes('\x1b['));
  assert.ok(diff([notesA, notesB, '--color', 'always']).out.includes('\x1b[31m-two'));
});

test('the migration script and the report are written and make the target equal', () => {
  const script = path.join(work, 'to_right.sql');
  const report = path.join(work, 'report.html');
  const run = diff([shopV1, shopV2, '--sql', script, '--include-drops', '--report', report]);
  assert.equal(run.status, 1, run.err);
  assert.ok(readFileSync(report, 'utf8').includes('<html'));
  const target = path.join(work, 'target.db');
  writeFileSync(target, readFileSync(shopV2));
  const applied = spawnSync('sqlite3', ['-bail', target], { input: readFileSync(script), encoding: 'utf8' });
  assert.equal(applied.status, 0, applied.stderr);
  assert.equal(diff([shopV1, target]).status, 0);
});

// Pairs that take every road through the patch: members added, removed and changed at
// depth, elements inserted and deleted (aligned), key-matched elements reordered with
// changes inside, a value changing kind, keys a JSON Pointer must escape, an NDJSON pair.
const patchPairs = [
  { name: 'config', left: configA, right: configB },
  { name: 'equal', left: configA, right: configSame },
  { name: 'nested members', left: '{"a":{"b":{"c":1,"d":[1,2]},"e":true},"f":null}',
    right: '{"a":{"b":{"c":2,"d":[1,2],"x":"new"}},"f":{"now":"object"}}' },
  { name: 'aligned inserts and deletes', left: '[1,2,3,4,5,6]', right: '[0,1,3,4,4.5,6,7]' },
  { name: 'key matched, reordered', left: '[{"id":1,"v":"a"},{"id":2,"v":"b"},{"id":3,"v":"c"},{"id":4,"v":"d"}]',
    right: '[{"id":3,"v":"C"},{"id":1,"v":"a"},{"id":5,"v":"e"},{"id":4,"v":"d"}]' },
  { name: 'arrays in arrays', left: '{"m":[[1,2],[3],[]],"s":"x"}', right: '{"m":[[1,2,9],[],[3]],"s":["x"]}' },
  { name: 'keys with / and ~', left: '{"a/b":1,"m~n":{"~1":2},"é":3}', right: '{"a/b":2,"m~n":{"~1":3},"\\u00e9":4}' },
  { name: 'root changes kind', left: '{"a":1}', right: '[1,2]' },
  { name: 'scalar roots', left: '"one"', right: '"two"' },
  { name: 'records', left: '{"id":1,"n":"a"}\n{"id":2,"n":"b"}\n', right: '{"id":2,"n":"B"}\n{"id":3,"n":"c"}\n', ext: '.ndjson' },
];

test('the JSON Patch of every JSON pair turns the left document into the right one', () => {
  const readDocument = (file) => {
    const text = readFileSync(file, 'utf8');
    return file.endsWith('.ndjson') ? text.split('\n').filter((line) => line.trim()).map((line) => JSON.parse(line))
      : JSON.parse(text);
  };
  for (const [index, pair] of patchPairs.entries()) {
    const ext = pair.ext ?? '.json';
    const left = pair.left.startsWith(work) ? pair.left : file(`patch_${index}_left${ext}`, pair.left);
    const right = pair.right.startsWith(work) ? pair.right : file(`patch_${index}_right${ext}`, pair.right);
    const patchFile = path.join(work, `patch_${index}.json`);
    const run = diff([left, right, '--patch', patchFile]);
    assert.ok(run.status === 0 || run.status === 1, `${pair.name}: ${run.err}`);
    const patch = JSON.parse(readFileSync(patchFile, 'utf8'));
    assert.equal(patch.length === 0, run.status === 0, `${pair.name}: ${JSON.stringify(patch)}`);
    const patched = jsonpatch.applyPatch(readDocument(left), patch, true, false).newDocument;
    assert.deepEqual(patched, readDocument(right), `${pair.name}: ${JSON.stringify(patch)}`);
  }
});

test('trouble is exit 2 with a clear message and nothing on standard output', () => {
  const cases = [
    { args: [path.join(work, 'missing.db'), shopV2], message: 'does not exist' },
    { args: [shopV1, configA], message: 'The left file is a SQLite database, the right a JSON document' },
    { args: [treeA, notesA], message: 'The left side is a folder and the right side a file' },
    { args: [shopV1], message: 'two paths' },
    { args: [shopV1, shopV2, '--bogus'], message: 'unknown option --bogus' },
    { args: [shopV1, shopV2, '--format', 'xml'], message: '--format takes text or json' },
    { args: [file('broken.json', '{"a": '), configA], message: 'JSON' },
    { args: [notesA, notesB, '--patch', path.join(work, 'no.patch')], message: '--patch is written for two JSON documents' },
    { args: [configA, file('mixed.ndjson', '{"a":1}\n'), '--patch', path.join(work, 'no.patch')], message: 'not one of each' },
    { args: [configA, configB, '--sql', path.join(work, 'no.sql')], message: '--sql and --report are written for two databases' },
  ];
  for (const c of cases) {
    const run = diff(c.args);
    assert.equal(run.status, 2, c.message);
    assert.ok(run.err.includes(c.message), `expected "${c.message}" in ${run.err}`);
    assert.equal(run.out, '', c.message);
  }
});

test('git difftool runs zentrel diff for a changed .json and a changed .db', () => {
  const git = spawnSync('git', ['--version']);
  if (git.status !== 0) return;
  const repo = path.join(work, 'repo');
  mkdirSync(repo);
  const run = (...args) => {
    const done = spawnSync('git', args, { cwd: repo, encoding: 'utf8' });
    assert.equal(done.status, 0, done.stderr);
    return done.stdout;
  };
  run('init', '-q');
  run('config', 'user.email', 'dev@example.invalid');
  run('config', 'user.name', 'Dev');
  writeFileSync(path.join(repo, 'config.json'), readFileSync(configA));
  writeFileSync(path.join(repo, 'shop.db'), readFileSync(shopV1));
  run('add', '.');
  run('commit', '-qm', 'first');
  writeFileSync(path.join(repo, 'config.json'), readFileSync(configB));
  writeFileSync(path.join(repo, 'shop.db'), readFileSync(shopV2));
  const out = run('difftool', '--no-prompt', '--extcmd', `${zentrel} diff`);
  assert.ok(out.includes('$.name: "x" → "y"'), out);
  assert.ok(out.includes('M table items: different'), out);
});

test('Ctrl+C during a long comparison ends it with 130 and leaves no temporary file', async () => {
  const rows = (changedEvery) =>
    'create table t(id integer primary key, v text);' +
    'with recursive c(i) as (select 1 union all select i + 1 from c where i < 400000) ' +
    `insert into t select i, case when i % ${changedEvery} = 0 then 'changed ' || i else 'value ' || i end from c;`;
  const left = database('long_left.db', rows(1000000));
  const right = database('long_right.db', rows(50));
  const temporary = path.join(work, 'tmp');
  mkdirSync(temporary);
  const child = spawn(zentrel, ['diff', left, right, '--rows'], { env: { ...process.env, TMPDIR: temporary } });
  let out = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let exited = false;
  ended.then(() => { exited = true; });
  // The row comparison has begun once the engine's scratch folder holds a file.
  const comparing = () => readdirSync(temporary, { recursive: true }).some((entry) => entry.split(path.sep).length >= 3);
  while (!exited && !comparing()) await new Promise((resolve) => setTimeout(resolve, 2));
  assert.ok(!exited, 'the comparison ended before it could be interrupted');
  child.kill('SIGINT');
  const { code } = await ended;
  assert.equal(code, 130);
  assert.equal(out, '');
  assert.deepEqual(readdirSync(temporary), []);
});

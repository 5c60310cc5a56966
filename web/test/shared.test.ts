import { describe, expect, it } from 'vitest';
import { diffLines } from '../src/shared/line_diff';
import { baseName, extensionOf, formatBytes, formatMs } from '../src/shared/format';
import { comparePageUrl, kindMismatch, kindOfPath } from '../src/shared/kinds';
import { matches, withKeys } from '../src/shared/keys';
import { pathsFromQuery } from '../src/shared/launch';
import { pinRecent, readRecent, rememberRecent, removeRecent } from '../src/shared/recent';

describe('diffLines', () => {
  const cases: { left: string; right: string; expected: string }[] = [
    { left: 'a\nb\nc', right: 'a\nb\nc', expected: '=a =b =c' },
    { left: 'a\nb\nc', right: 'a\nc', expected: '=a -b =c' },
    { left: 'a\nc', right: 'a\nb\nc', expected: '=a +b =c' },
    { left: 'CREATE TABLE t(\n id INT\n)', right: 'CREATE TABLE t(\n id INTEGER\n)', expected: '=CREATE TABLE t( - id INT + id INTEGER =)' },
    { left: '', right: 'x', expected: '- +x' },
  ];
  for (const { left, right, expected } of cases) {
    it(`${JSON.stringify(left)} vs ${JSON.stringify(right)}`, () => {
      const text = diffLines(left, right)
        .map((op) => (op.kind === 'same' ? '=' : op.kind === 'leftOnly' ? '-' : '+') + op.text)
        .join(' ');
      expect(text).toBe(expected);
    });
  }
});

describe('paths and kinds', () => {
  const kinds: [string, string, string][] = [
    ['/data/a.SQLITE', 'database', 'db.html'],
    ['C:\\x\\b.parquet', 'database', 'db.html'],
    ['/d/report.ndjson', 'data', 'data.html'],
    ['/d/conf.yml', 'data', 'data.html'],
    ['/d/notes.MD', 'text', 'text.html'],
    ['/d/book.xlsx', 'spreadsheet', 'workspace.html'],
    ['/d/archive.tar.gz', 'code', 'code.html'],
    ['/d/.bashrc', 'code', 'code.html'],
    ['/d/main.cpp', 'code', 'code.html'],
  ];
  for (const [path, kind, page] of kinds) {
    it(`${path} is ${kind}`, () => {
      const info = kindOfPath(path);
      expect(info.kind).toBe(kind);
      expect(info.page).toBe(page);
    });
  }

  it('folders go to the code page whatever their name', () => {
    expect(kindOfPath('/d/data.json', true).page).toBe('code.html');
  });

  const names: [string, string, string][] = [
    ['/a/b/c.json', 'c.json', '.json'],
    ['C:\\Users\\me\\x.DB', 'x.DB', '.db'],
    ['/a/folder/', 'folder', ''],
    ['plain', 'plain', ''],
    ['/a/file.txt:stream', 'file.txt:stream', '.txt'],
  ];
  for (const [path, name, extension] of names) {
    it(`base name and extension of ${path}`, () => {
      expect(baseName(path)).toBe(name);
      expect(extensionOf(path)).toBe(extension);
    });
  }

  it('round-trips paths with spaces, ampersands and non-ASCII text through the page address', () => {
    const left = '/tmp/a b&c=d/ü.db';
    const right = 'C:\\x y\\#1.db';
    const url = comparePageUrl('db.html', left, right);
    expect(pathsFromQuery(url.slice(url.indexOf('?')))).toEqual({ left, right });
    expect(pathsFromQuery('?left=x')).toBeNull();
  });
});

describe('formatting', () => {
  const bytes: [number, string][] = [
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [1073741824, '1.0 GB'],
    [52428800, '50 MB'],
  ];
  for (const [value, text] of bytes) it(`${value} bytes`, () => expect(formatBytes(value)).toBe(text));
  it('milliseconds', () => {
    expect(formatMs(12.4)).toBe('12 ms');
    expect(formatMs(1500)).toBe('1.50 s');
    expect(formatMs(125000)).toBe('2 min 5 s');
  });
});

describe('shortcuts', () => {
  const event = (key: string, modifiers: Partial<Record<'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey', boolean>> = {}) => ({
    key,
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    metaKey: false,
    ...modifiers,
  });
  const cases: [string, ReturnType<typeof event>, boolean][] = [
    ['F7', event('F7'), true],
    ['F7', event('F7', { shiftKey: true }), false],
    ['Shift+F7', event('F7', { shiftKey: true }), true],
    ['Alt+ArrowDown', event('ArrowDown', { altKey: true }), true],
    ['Ctrl+Z', event('z', { ctrlKey: true }), true],
    ['Ctrl+Z', event('Z', { ctrlKey: true, shiftKey: true }), false],
    ['Ctrl+Shift+Z', event('Z', { ctrlKey: true, shiftKey: true }), true],
    ['Ctrl+S', event('s', { metaKey: true }), true],
  ];
  for (const [spec, keyEvent, expected] of cases) {
    it(`${spec} ${expected ? 'matches' : 'does not match'} ${JSON.stringify(keyEvent)}`, () => expect(matches(spec, keyEvent)).toBe(expected));
  }
  it('names the keys in tooltips', () => expect(withKeys('Next difference', ['F7', 'Alt+ArrowDown'])).toBe('Next difference (F7, Alt+Down)'));
});

class MemoryStorage {
  private values = new Map<string, string>();
  get length() {
    return this.values.size;
  }
  clear() {
    this.values.clear();
  }
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  key() {
    return null;
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
  setItem(key: string, value: string) {
    this.values.set(key, value);
  }
}

describe('recent comparisons', () => {
  it('keeps the newest first, without duplicates, at most twelve', () => {
    const storage = new MemoryStorage() as unknown as Storage;
    for (let i = 0; i < 15; i++) rememberRecent({ left: `l${i}`, right: 'r', page: 'db.html', kind: 'database' }, storage, i);
    rememberRecent({ left: 'l5', right: 'r', page: 'db.html', kind: 'database' }, storage, 100);
    const list = readRecent(storage);
    expect(list).toHaveLength(12);
    expect(list[0].left).toBe('l5');
    expect(list.filter((entry) => entry.left === 'l5')).toHaveLength(1);
  });

  it('keeps pinned entries first and never drops them for new ones; removes one on request', () => {
    const storage = new MemoryStorage() as unknown as Storage;
    const entry = (left: string) => ({ left, right: 'r', page: 'db.html', kind: 'database' });
    rememberRecent(entry('kept'), storage, 0);
    pinRecent(entry('kept'), true, storage);
    for (let i = 0; i < 20; i++) rememberRecent(entry(`l${i}`), storage, i + 1);
    // Opened again, a pinned entry stays pinned.
    rememberRecent(entry('kept'), storage, 50);
    let list = readRecent(storage);
    expect(list).toHaveLength(12);
    expect(list[0]).toMatchObject({ left: 'kept', pinned: true });
    expect(list[1].left).toBe('l19');
    list = removeRecent(entry('l19'), storage);
    expect(list.map((known) => known.left)).not.toContain('l19');
    expect(pinRecent(entry('kept'), false, storage)[0].pinned).toBeUndefined();
  });

  it('survives broken stored text', () => {
    const storage = new MemoryStorage() as unknown as Storage;
    storage.setItem('zentrel.recent', '{broken');
    expect(readRecent(storage)).toEqual([]);
  });
});

describe('kindMismatch', () => {
  const cases: [string, string, string | null][] = [
    ['/d/shop.db', '/d/shop.json', 'The left file is a SQLite database, the right a JSON document: they cannot be compared as one kind.'],
    ['/d/book.xlsx', '/d/notes.txt', 'The left file is an Excel workbook, the right a text file: they cannot be compared as one kind.'],
    ['/d/a.parquet', '/d/b.csv', null],
    ['/d/a.db', '/d/b.sqlite3', null],
    ['/d/main.c', '/d/shop.db', null],
  ];
  for (const [left, right, expected] of cases) {
    it(`${left} against ${right}`, () => expect(kindMismatch(left, right)).toBe(expected));
  }
});

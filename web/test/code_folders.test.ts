import { describe, expect, it } from 'vitest';
import { FolderScan, differenceStops, filesBelow, initiallyOpen, isIgnored, kMaxDepth, kQuickCompareFiles, parsePatterns, rootNode, visibleRows, type CompareBy, type FolderNode, type FolderSource, type ShownKind } from '../src/code/folder_model';
import type { ListEntry } from '../src/text/file_sides';
import { pairRenamed } from '../src/code/folder_renames';
import { folderReportCsv, folderReportHtml, statusWords } from '../src/code/folder_report';
import { filterWords } from '../src/code/report_export';

/** Two trees written as { "path/file": "contents" }; a path ending in "/" is an empty folder. */
/** Modification times in ms by "left:path" or "right:path"; 0 where none is given. */
function memorySource(left: Record<string, string>, right: Record<string, string>, mtimes: Record<string, number> = {}): FolderSource & { compared: string[]; hashed: string[] } {
  const sides = { left, right };
  const compared: string[] = [];
  const hashed: string[] = [];
  const list = (side: 'left' | 'right', folder: string): ListEntry[] => {
    const prefix = folder ? `${folder}/` : '';
    const seen = new Map<string, ListEntry>();
    for (const [path, contents] of Object.entries(sides[side])) {
      if (!path.startsWith(prefix)) continue;
      const rest = path.slice(prefix.length);
      if (!rest) continue;
      const slash = rest.indexOf('/');
      const name = slash < 0 ? rest : rest.slice(0, slash);
      const dir = slash >= 0;
      seen.set(name, { name, dir, size: dir ? 0 : contents.length, mtime: mtimes[`${side}:${path}`] ?? 0 });
    }
    return [...seen.values()];
  };
  return {
    compared,
    hashed,
    list: async (side, folder) => list(side, folder),
    hash: async (side, path) => {
      hashed.push(`${side}:${path}`);
      return `#${sides[side][path]}`;
    },
    compare: async (path) => {
      compared.push(path);
      const a = left[path] ?? null;
      const b = right[path] ?? null;
      return { same: a === b, binary: (a ?? '').includes('\0') || (b ?? '').includes('\0') };
    },
  };
}

async function scanned(left: Record<string, string>, right: Record<string, string>, patterns = '', compareBy: CompareBy = 'auto', mtimes: Record<string, number> = {}) {
  const source = memorySource(left, right, mtimes);
  const root = rootNode();
  const scan = new FolderScan(source, parsePatterns(patterns));
  scan.compareBy = compareBy;
  await scan.scan(root);
  const byPath = new Map<string, FolderNode>();
  const visit = (node: FolderNode) => node.children.forEach((child) => (byPath.set(child.path, child), visit(child)));
  visit(root);
  return { root, byPath, source, scan };
}

describe('folder scan', () => {
  it('pairs nested entries and gives each pair and folder its status', async () => {
    const { root, byPath } = await scanned(
      { 'a.txt': 'one', 'src/main.c': 'int x;', 'src/lib/util.c': 'old', 'src/lib/same.c': 's', 'gone/x': '1', 'img.bin': 'A\0B', 'same/k': 'v' },
      { 'a.txt': 'one', 'src/main.c': 'int y;', 'src/lib/util.c': 'new!', 'src/lib/same.c': 's', 'added.md': '#', 'img.bin': 'A\0C', 'same/k': 'v' },
    );
    const status = (path: string) => byPath.get(path)?.status;
    expect(status('a.txt')).toBe('same');
    expect(status('src/main.c')).toBe('different');
    expect(status('src/lib/util.c')).toBe('different');
    expect(status('src/lib/same.c')).toBe('same');
    expect(status('src/lib')).toBe('different');
    expect(status('src')).toBe('different');
    expect(status('gone')).toBe('leftOnly');
    expect(status('gone/x')).toBe('leftOnly');
    expect(status('added.md')).toBe('rightOnly');
    expect(status('img.bin')).toBe('binary');
    expect(status('same')).toBe('same');
    expect(root.counts).toEqual({ same: 3, different: 2, leftOnly: 1, rightOnly: 1, binary: 1, renamed: 0, pending: 0 });
    expect(byPath.get('src')!.counts.different).toBe(2);
  });

  it('marks a folder facing a file as different without reading either', async () => {
    const { byPath, source } = await scanned({ 'x/inner': '1' }, { x: 'file' });
    expect(byPath.get('x')!.status).toBe('different');
    expect(byPath.get('x')!.note).toMatch(/folder on the left/);
    expect(byPath.get('x')!.children).toEqual([]);
    expect(source.compared).toEqual([]);
  });

  it('skips ignored names on both sides, wildcards included', async () => {
    const { byPath, root } = await scanned({ '.git/HEAD': 'a', 'node_modules/p/i.js': '1', 'k.pyc': 'x', 'k.py': 'y' }, { '.git/HEAD': 'b', 'k.py': 'y' }, '.git, node_modules; *.pyc');
    expect([...byPath.keys()]).toEqual(['k.py']);
    expect(root.status).toBe('same');
  });

  it('lists the rows of open folders, folders first, equal ones hidden on request', async () => {
    const { root } = await scanned({ 'b.txt': '1', 'dir/c.txt': '1', 'a.txt': 'x' }, { 'b.txt': '1', 'dir/c.txt': '2', 'a.txt': 'x' });
    const names = (rows: ReturnType<typeof visibleRows>) => rows.map((row) => row.node.path);
    expect(names(visibleRows(root, new Set(), false))).toEqual(['dir', 'a.txt', 'b.txt']);
    expect(names(visibleRows(root, new Set(['dir']), false))).toEqual(['dir', 'dir/c.txt', 'a.txt', 'b.txt']);
    expect(names(visibleRows(root, new Set(['dir']), true))).toEqual(['dir', 'dir/c.txt']);
    expect([...initiallyOpen(root)]).toEqual(['dir']);
    expect(filesBelow(root).map((node) => node.path)).toEqual(['dir/c.txt', 'a.txt', 'b.txt']);
  });

  // One tree of every kind: "dir" differs (changed.txt) and holds an equal and a left-only
  // file; "new" is a folder only on the right; "empty" is an equal empty folder.
  it.each<[string, ShownKind[], boolean, string[]]>([
    ['everything', ['different', 'leftOnly', 'rightOnly', 'same'], false, ['dir', 'dir/changed.txt', 'dir/gone.txt', 'dir/same.txt', 'empty', 'new', 'new/n.txt', 'img.bin', 'top.txt']],
    ['different only, binary among them', ['different'], false, ['dir', 'dir/changed.txt', 'img.bin']],
    ['left only: the folder that holds it', ['leftOnly'], false, ['dir', 'dir/gone.txt']],
    ['right only: the one-sided folder and its files', ['rightOnly'], false, ['new', 'new/n.txt']],
    ['same only: equal files in a differing folder, the empty folder', ['same'], false, ['dir', 'dir/same.txt', 'empty', 'top.txt']],
    ['left and right only', ['leftOnly', 'rightOnly'], false, ['dir', 'dir/gone.txt', 'new', 'new/n.txt']],
    ['same shown but hidden by "hide same"', ['same', 'leftOnly'], true, ['dir', 'dir/gone.txt']],
    ['nothing', [], false, []],
  ])('shows %s', async (_name, shown, hideSame, rows) => {
    const { root } = await scanned(
      { 'dir/changed.txt': 'a', 'dir/gone.txt': 'g', 'dir/same.txt': 's', 'empty/': '', 'img.bin': 'A\0B', 'top.txt': 't' },
      { 'dir/changed.txt': 'b', 'dir/same.txt': 's', 'empty/': '', 'new/n.txt': 'n', 'img.bin': 'A\0C', 'top.txt': 't' },
    );
    const open = new Set(['dir', 'new', 'empty']);
    expect(visibleRows(root, open, hideSame, new Set(shown)).map((row) => row.node.path)).toEqual(rows);
  });

  it.each<[string, number, number, string]>([
    ['size and time agree: same, unread', 5_000, 5_000, 'same'],
    ['within the same second: same', 5_000, 5_999, 'same'],
    ['another second: different', 5_000, 6_000, 'different'],
  ])('by size and time, %s', async (_name, leftTime, rightTime, status) => {
    // The contents differ: only the quick comparison can call them the same.
    const { byPath, source, scan } = await scanned({ 'f.txt': 'aaa' }, { 'f.txt': 'bbb' }, '', 'sizeTime', { 'left:f.txt': leftTime, 'right:f.txt': rightTime });
    expect(byPath.get('f.txt')!.status).toBe(status);
    expect(source.compared).toEqual([]);
    expect(scan.comparedBy).toBe('sizeTime');
  });

  it('by size and time, a size that differs is a difference at any time', async () => {
    const { byPath } = await scanned({ 'f.txt': 'aaa' }, { 'f.txt': 'aaaa' }, '', 'sizeTime');
    expect(byPath.get('f.txt')!.status).toBe('different');
  });

  it.each<[number, string]>([
    [kQuickCompareFiles, 'content'],
    [kQuickCompareFiles + 1, 'sizeTime'],
  ])('automatically, %i files are compared by %s', async (count, comparedBy) => {
    const left: Record<string, string> = {};
    for (let i = 0; i < count; i++) left[`f${i}`] = 'x';
    const { scan, source } = await scanned(left, { ...left });
    expect(scan.comparedBy).toBe(comparedBy);
    expect(source.compared.length).toBe(comparedBy === 'content' ? count : 0);
  }, 60_000);

  it('compares files of equal size by contents only', async () => {
    const { source } = await scanned({ 'a': '12', 'b': '123', 'c': 'xy' }, { 'a': '12', 'b': '12', 'c': 'xz' });
    expect(source.compared.sort()).toEqual(['a', 'b', 'c']);
  });

  it('stops at a link that leads back to a folder above it', async () => {
    // Every folder lists itself again, as a link to its parent would.
    const source: FolderSource = {
      list: async () => [{ name: 'loop', dir: true, size: 0, mtime: 0 }, { name: 'f', dir: false, size: 1, mtime: 0 }],
      compare: async () => ({ same: true, binary: false }),
      hash: async () => '',
    };
    const root = rootNode();
    const scan = new FolderScan(source, []);
    await scan.scan(root);
    expect(scan.truncated).toBe(true);
    expect(root.counts.same).toBe(kMaxDepth + 1);
  });

  // A correctness check on a big tree; its time bound only stops a hung scan, on a busy machine too.
  it('scans a tree of 20,000 files', async () => {
    const left: Record<string, string> = {};
    const right: Record<string, string> = {};
    for (let i = 0; i < 20000; i++) {
      const path = `d${i % 40}/f${i}.txt`;
      left[path] = 'same';
      right[path] = i % 997 === 0 ? 'diff' : 'same';
    }
    // The memory source lists by scanning every path, so keep its own cost out of the way.
    const source = memorySource(left, right);
    const listed = new Map<string, ListEntry[]>();
    const cached: FolderSource = {
      list: async (side, path) => {
        const key = `${side}:${path}`;
        if (!listed.has(key)) listed.set(key, await source.list(side, path));
        return listed.get(key)!;
      },
      compare: source.compare,
      hash: source.hash,
    };
    const root = rootNode();
    const scan = new FolderScan(cached, []);
    scan.compareBy = 'content';
    await scan.scan(root);
    expect(root.counts.different).toBe(21);
    expect(root.counts.same).toBe(19979);
    expect(visibleRows(root, initiallyOpen(root), true).length).toBeLessThan(200);
  }, 60_000);

  it.each([
    ['node_modules', 'node_modules', true],
    ['*.log', 'x.log', true],
    ['*.log', 'x.logs', false],
    ['a?c', 'abc', true],
    ['a.c', 'abc', false],
  ])('pattern %s on %s: %s', (pattern, name, ignored) => {
    expect(isIgnored(name, parsePatterns(pattern))).toBe(ignored);
  });
});

describe('renamed files', () => {
  const pairsOf = (root: FolderNode) => {
    const pairs: string[][] = [];
    const visit = (node: FolderNode) =>
      node.children.forEach((child) => {
        if (child.partner && child.left) pairs.push([child.path, child.partner.path]);
        visit(child);
      });
    visit(root);
    return pairs.sort();
  };

  it.each<[string, Record<string, string>, Record<string, string>, string[][], string[]]>([
    ['renamed in its folder', { 'a.txt': 'hello' }, { 'b.txt': 'hello' }, [['a.txt', 'b.txt']], ['left:a.txt', 'right:b.txt']],
    ['moved between one-sided folders', { 'old/a.txt': 'hello' }, { 'new/a.txt': 'hello' }, [['old/a.txt', 'new/a.txt']], ['left:old/a.txt', 'right:new/a.txt']],
    ['equal size, other bytes: hashed, not paired', { 'a': 'xx1' }, { 'b': 'xx2' }, [], ['left:a', 'right:b']],
    ['other sizes: nothing is read', { 'a': 'x' }, { 'b': 'yy' }, [], []],
    ['empty files never pair', { 'a': '' }, { 'b': '' }, [], []],
    ['a file on both sides is no candidate', { 'x.txt': '12345' }, { 'x.txt': '54321', 'y.txt': '12345' }, [], []],
    ['the same name in another folder comes first', { 'docs/n.txt': 'same', 'z.txt': 'same' }, { 'new/z.txt': 'same' }, [['z.txt', 'new/z.txt']], ['left:docs/n.txt', 'left:z.txt', 'right:new/z.txt']],
    ['several of one content pair in path order', { 'a1': 'q', 'a2': 'q', 'a3': 'q' }, { 'b1': 'q', 'b2': 'q' }, [['a1', 'b1'], ['a2', 'b2']], ['left:a1', 'left:a2', 'left:a3', 'right:b1', 'right:b2']],
  ])('%s', async (_name, left, right, pairs, hashed) => {
    const { root, source } = await scanned(left, right);
    expect(pairsOf(root)).toEqual(pairs);
    expect(source.hashed.sort()).toEqual(hashed);
  });

  it('a renamed file makes its folders differ and counts on both sides', async () => {
    const { root, byPath } = await scanned({ 'src/old.c': 'int x;', 'src/same.c': 's' }, { 'src/new.c': 'int x;', 'src/same.c': 's' });
    expect(byPath.get('src/old.c')!.status).toBe('renamed');
    expect(byPath.get('src/new.c')!.partner).toBe(byPath.get('src/old.c'));
    expect(byPath.get('src')!.status).toBe('different');
    expect(root.counts).toMatchObject({ renamed: 2, leftOnly: 0, rightOnly: 0, same: 1 });
    // "Left only" does not list a renamed file; it shows with the differences.
    expect(visibleRows(root, new Set(['src']), false, new Set(['leftOnly'])).map((row) => row.node.path)).toEqual([]);
    expect(visibleRows(root, new Set(['src']), false, new Set(['different'])).map((row) => row.node.path)).toEqual(['src', 'src/new.c', 'src/old.c']);
  });

  it('pairs again from the start, and a file that cannot be read stays one-sided', async () => {
    const { root, byPath, source } = await scanned({ 'a': 'v1', 'b': 'v2' }, { 'c': 'v1', 'd': 'v2' });
    expect(pairsOf(root)).toEqual([['a', 'c'], ['b', 'd']]);
    const failing = { hash: async (side: 'left' | 'right', path: string) => (path === 'd' ? Promise.reject(new Error('unreadable')) : source.hash(side, path)) };
    expect(await pairRenamed(root, failing)).toBe(1);
    expect(pairsOf(root)).toEqual([['a', 'c']]);
    expect([byPath.get('b')!.status, byPath.get('d')!.status, byPath.get('d')!.partner]).toEqual(['leftOnly', 'rightOnly', undefined]);
  });
});

describe('renamed files in a comparison by size and time', () => {
  it.each<[string, number, number, boolean]>([
    ['equal size within one second pair', 7_000, 7_900, true],
    ['equal size in other seconds stay one-sided', 7_000, 8_000, false],
  ])('%s, and nothing is read', async (_name, leftTime, rightTime, paired) => {
    const { byPath, source } = await scanned({ 'old.txt': 'abc' }, { 'new.txt': 'xyz' }, '', 'sizeTime', { 'left:old.txt': leftTime, 'right:new.txt': rightTime });
    expect(byPath.get('old.txt')!.partner === byPath.get('new.txt')).toBe(paired);
    expect(byPath.get('new.txt')!.status).toBe(paired ? 'renamed' : 'rightOnly');
    expect([...source.hashed, ...source.compared]).toEqual([]);
  });
});

describe('folder report', () => {
  // Every kind of row: a renamed pair across folders, a binary pair, one-sided files, a
  // name that CSV must quote and HTML must escape.
  const tree = () =>
    scanned(
      { 'docs/a.txt': 'moved', 'img.bin': 'A\0B', 'x,"y".txt': 'q', 'gone.txt': 'g', 'same.txt': 's', '<b>.txt': '1' },
      { 'new/a.txt': 'moved', 'img.bin': 'A\0C', 'x,"y".txt': 'r', 'added.txt': 'plus', 'same.txt': 's', '<b>.txt': '2' },
    );
  const allRows = (root: FolderNode) => {
    const open = new Set<string>();
    const visit = (node: FolderNode) => node.children.forEach((child) => child.dir && (open.add(child.path), visit(child)));
    visit(root);
    return visibleRows(root, open, false).map((row) => row.node);
  };

  it.each<[string, string]>([
    ['docs/a.txt', 'moved to new/a.txt'],
    ['new/a.txt', 'moved from docs/a.txt'],
    ['img.bin', 'binary, differs'],
    ['gone.txt', 'left only'],
    ['added.txt', 'right only'],
    ['same.txt', 'same'],
    ['docs', 'left only'],
  ])('says the status of %s in words: %s', async (path, words) => {
    const { byPath } = await tree();
    expect(statusWords(byPath.get(path)!)).toBe(words);
  });

  it('a renamed file with another name says renamed', async () => {
    const { byPath } = await scanned({ 'a.txt': 'v' }, { 'b.txt': 'v' });
    expect([statusWords(byPath.get('a.txt')!), statusWords(byPath.get('b.txt')!)]).toEqual(['renamed to b.txt', 'renamed from a.txt']);
  });

  it('writes one CSV line per entry, quoting what needs it', async () => {
    const { root } = await tree();
    const lines = folderReportCsv(allRows(root)).split('\r\n');
    expect(lines[0]).toBe('Path,Kind,Status,Left size,Left modified,Right size,Right modified');
    expect(lines).toContain('"x,""y"".txt",file,different,1,,1,');
    expect(lines).toContain('docs/a.txt,file,moved to new/a.txt,5,,,');
    expect(lines).toContain('new,folder,right only,,,,');
    expect(lines.at(-1)).toBe('');
    expect(lines.length).toBe(allRows(root).length + 2);
  });

  it('writes a self-contained HTML page with escaped names, the counts and the filter', async () => {
    const { root } = await tree();
    const html = folderReportHtml(allRows(root), { leftPath: '/l', rightPath: '/r & co', comparedAt: Date.UTC(2026, 0, 2, 3, 4, 5), comparedBy: 'sizeTime', filter: 'only different entries', counts: root.counts });
    expect(html).not.toMatch(/<script|<link|src=|href=/);
    expect(html).toContain('&#60;b&#62;.txt');
    expect(html).not.toContain('<b>.txt');
    expect(html).toContain('/r &#38; co');
    expect(html).toContain('by size and modification time');
    expect(html).toContain('only different entries');
    // The pair counts once; the differing files are 2 different, 1 binary, 1+1 one-sided, 1 renamed.
    expect(html).toContain('6 differing files · 2 different · 1 left only · 1 right only · 1 renamed · 1 binary · 1 same');
    expect(html).toMatch(/<tr class="renamed">[^\n]*moved to new\/a\.txt/);
  });

  it.each<[string, ShownKind[], boolean, string]>([
    ['everything', ['different', 'leftOnly', 'rightOnly', 'same'], false, ''],
    ['hide same', ['different', 'leftOnly', 'rightOnly', 'same'], true, 'only different, left only, right only entries'],
    ['some kinds', ['leftOnly', 'same'], false, 'only left only, same entries'],
    ['nothing', [], false, 'no entries (every kind left out)'],
  ])('names the filter: %s', (_name, shown, hideSame, words) => {
    expect(filterWords(new Set(shown), hideSame)).toBe(words);
  });
});

describe('difference stops', () => {
  // A renamed pair in one folder, a pair moved out of a left-only folder into a right-only
  // one, a folder against a file, a changed, a binary and an equal file.
  const left = { 'docs/draft.md': 'plan', 'old/tool.c': 'int t;', 'x': 'file', 'changed.txt': 'a', 'img.bin': 'A\0B', 'same.txt': 's' };
  const right = { 'docs/plan.md': 'plan', 'src/tool.c': 'int t;', 'x/inner': 'dir', 'changed.txt': 'b', 'img.bin': 'A\0C', 'same.txt': 's' };
  it.each<[string, ShownKind[], string[]]>([
    ['everything: a renamed pair stops once, one-sided folders whole', ['different', 'leftOnly', 'rightOnly', 'same'], ['docs/draft.md', 'old', 'src', 'x', 'changed.txt', 'img.bin']],
    ['different only: renamed, folder against file, binary', ['different'], ['docs/draft.md', 'x', 'changed.txt', 'img.bin']],
    ['one-sided only', ['leftOnly', 'rightOnly'], ['old', 'src']],
    ['same only: nothing to step to', ['same'], []],
  ])('%s', async (_name, shown, stops) => {
    const { root } = await scanned(left, right);
    expect(differenceStops(root, new Set(shown)).map((node) => node.path)).toEqual(stops);
  });
});

import { describe, expect, it } from 'vitest';
import { FolderScan, filesBelow, initiallyOpen, isIgnored, kMaxDepth, parsePatterns, rootNode, visibleRows, type FolderNode, type FolderSource } from '../src/code/folder_model';
import type { ListEntry } from '../src/text/file_sides';

/** Two trees written as { "path/file": "contents" }; a path ending in "/" is an empty folder. */
function memorySource(left: Record<string, string>, right: Record<string, string>): FolderSource & { compared: string[] } {
  const sides = { left, right };
  const compared: string[] = [];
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
      seen.set(name, { name, dir, size: dir ? 0 : contents.length, mtime: 0 });
    }
    return [...seen.values()];
  };
  return {
    compared,
    list: async (side, folder) => list(side, folder),
    compare: async (path) => {
      compared.push(path);
      const a = left[path] ?? null;
      const b = right[path] ?? null;
      return { same: a === b, binary: (a ?? '').includes('\0') || (b ?? '').includes('\0') };
    },
  };
}

async function scanned(left: Record<string, string>, right: Record<string, string>, patterns = '') {
  const source = memorySource(left, right);
  const root = rootNode();
  await new FolderScan(source, parsePatterns(patterns)).scan(root);
  const byPath = new Map<string, FolderNode>();
  const visit = (node: FolderNode) => node.children.forEach((child) => (byPath.set(child.path, child), visit(child)));
  visit(root);
  return { root, byPath, source };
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
    expect(root.counts).toEqual({ same: 3, different: 2, leftOnly: 1, rightOnly: 1, binary: 1, pending: 0 });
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

  it('compares files of equal size by contents only', async () => {
    const { source } = await scanned({ 'a': '12', 'b': '123', 'c': 'xy' }, { 'a': '12', 'b': '12', 'c': 'xz' });
    expect(source.compared.sort()).toEqual(['a', 'b', 'c']);
  });

  it('stops at a link that leads back to a folder above it', async () => {
    // Every folder lists itself again, as a link to its parent would.
    const source: FolderSource = {
      list: async () => [{ name: 'loop', dir: true, size: 0, mtime: 0 }, { name: 'f', dir: false, size: 1, mtime: 0 }],
      compare: async () => ({ same: true, binary: false }),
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
    };
    const root = rootNode();
    await new FolderScan(cached, []).scan(root);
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

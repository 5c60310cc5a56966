import { describe, expect, it } from 'vitest';
import type { DroppedFile } from '../src/api';
import { addressAfterDrop } from '../src/shared/side_drop';

const file = (path: string, folder = false): DroppedFile => ({ path, name: path.split('/').pop()!, size: 1, folder });
const pair = { left: '/l.json', right: '/r.json' };

describe('addressAfterDrop', () => {
  const cases: { name: string; files: DroppedFile[]; x: number; current: typeof pair | null; page: string; expected: { left: string; right: string; page: string } | 'reason' }[] = [
    { name: 'one file over the left half replaces the left side', files: [file('/a.json')], x: 100, current: pair, page: 'data.html', expected: { page: 'data.html', left: '/a.json', right: '/r.json' } },
    { name: 'one file over the right half replaces the right side', files: [file('/a.json')], x: 600, current: pair, page: 'data.html', expected: { page: 'data.html', left: '/l.json', right: '/a.json' } },
    { name: 'two files are both sides, in drop order, wherever they land', files: [file('/x.db'), file('/y.db')], x: 900, current: pair, page: 'data.html', expected: { page: 'db.html', left: '/x.db', right: '/y.db' } },
    { name: 'two folders go to the folder page', files: [file('/src', true), file('/dst', true)], x: 10, current: null, page: 'text.html', expected: { page: 'code.html', left: '/src', right: '/dst' } },
    { name: 'an unrecognised right side leaves the choice to the left', files: [file('/notes')], x: 900, current: { left: '/a.md', right: '/b.md' }, page: 'text.html', expected: { page: 'text.html', left: '/a.md', right: '/notes' } },
    { name: 'kinds that cannot meet stay on the page, which says so', files: [file('/a.db')], x: 900, current: pair, page: 'data.html', expected: { page: 'data.html', left: '/l.json', right: '/a.db' } },
    { name: 'one file without a pair to complete', files: [file('/a.json')], x: 100, current: null, page: 'data.html', expected: 'reason' },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const next = addressAfterDrop(c.files, c.x, 1000, c.current, c.page);
      if (c.expected === 'reason') {
        expect(next).toHaveProperty('reason');
        return;
      }
      expect('address' in next).toBe(true);
      const address = (next as { address: string }).address;
      const [page, query] = address.split('?');
      const params = new URLSearchParams(query);
      expect({ page, left: params.get('left'), right: params.get('right') }).toEqual(c.expected);
    });
  }
});

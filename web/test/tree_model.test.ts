import { describe, expect, it } from 'vitest';
import type { ChildPage, TreeRow } from '../src/api';
import { TreeModel } from '../src/data/tree_model';

/** A tree described as id -> child ids; every row is "changed" and opens when it has children. */
function makeTree(children: Record<string, string[]>) {
  const row = (id: string): TreeRow => ({
    id,
    label: id.split('.').pop()!,
    kind: children[id] ? 'object' : 'value',
    status: 'changed',
    hasChildren: !!children[id]?.length,
    counts: { changed: 1, added: 0, removed: 0 },
    a: null,
    b: null,
  });
  const page = (parentId: string, offset: number, limit: number): ChildPage => {
    const ids = children[parentId] ?? [];
    return { parentId, totalChildren: ids.length, filteredTotal: ids.length, offset, limit, items: ids.slice(offset, offset + limit).map(row) };
  };
  const calls: string[] = [];
  const load = async (parentId: string, offset: number, limit: number) => {
    calls.push(`${parentId}@${offset}`);
    return page(parentId, offset, limit);
  };
  return { row, page, load, calls };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function visible(model: TreeModel): string[] {
  const ids: string[] = [];
  for (let index = 0; index < model.count; index++) {
    const flat = model.rowAt(index);
    ids.push(`${'  '.repeat(flat.depth)}${flat.row?.id ?? '?'}`);
  }
  return ids;
}

describe('TreeModel', () => {
  const tree = {
    $: ['$.a', '$.b', '$.c'],
    '$.a': ['$.a.x', '$.a.y'],
    '$.b': ['$.b.z'],
  };

  it('lays out a snapshot depth first with its opened rows', () => {
    const { row, page, load } = makeTree(tree);
    const model = new TreeModel(10, load, () => {});
    model.loadSnapshot({ root: row('$'), expandedIds: ['$', '$.b'], pages: { $: page('$', 0, 10), '$.b': page('$.b', 0, 10) } });
    expect(visible(model)).toEqual(['$', '  $.a', '  $.b', '    $.b.z', '  $.c']);
    expect(model.openIds()).toEqual(['$', '$.b']);
  });

  it('opens and closes a row in place', async () => {
    const { row, page, load } = makeTree(tree);
    let changes = 0;
    const model = new TreeModel(10, load, () => changes++);
    model.loadSnapshot({ root: row('$'), expandedIds: ['$'], pages: { $: page('$', 0, 10) } });
    await model.open(1);
    expect(visible(model)).toEqual(['$', '  $.a', '    $.a.x', '    $.a.y', '  $.b', '  $.c']);
    await model.open(4);
    expect(visible(model)).toEqual(['$', '  $.a', '    $.a.x', '    $.a.y', '  $.b', '    $.b.z', '  $.c']);
    model.close(1);
    expect(visible(model)).toEqual(['$', '  $.a', '  $.b', '    $.b.z', '  $.c']);
    expect(changes).toBe(3);
  });

  it('loads only the page of a long listing that is looked at', async () => {
    const many = Array.from({ length: 1000 }, (_, i) => `$[${i}]`);
    const { row, page, load, calls } = makeTree({ $: many });
    const model = new TreeModel(100, load, () => {});
    model.loadSnapshot({ root: row('$'), expandedIds: ['$'], pages: { $: page('$', 0, 100) } });
    expect(model.count).toBe(1001);
    expect(model.rowAt(750).row).toBeUndefined();
    await settle();
    expect(calls).toEqual(['$@700']);
    expect(model.rowAt(750).row?.id).toBe('$[749]');
  });

  it('reveals a stepping target by opening its ancestors', () => {
    const deep: Record<string, string[]> = { $: Array.from({ length: 30 }, (_, i) => `$.k${i}`), '$.k25': ['$.k25.inner', '$.k25.target'] };
    const { row, page, load } = makeTree(deep);
    const model = new TreeModel(10, load, () => {});
    model.loadSnapshot({ root: row('$'), expandedIds: ['$'], pages: { $: page('$', 0, 10) } });
    const index = model.reveal({
      targetId: '$.k25.target',
      index: 4,
      total: 9,
      ancestorIds: ['$', '$.k25'],
      pages: { $: page('$', 20, 10), '$.k25': page('$.k25', 0, 10) },
    });
    expect(index).toBe(1 + 25 + 1 + 1);
    expect(model.rowAt(index).row?.id).toBe('$.k25.target');
    expect(model.rowAt(index).depth).toBe(2);
    expect(model.findIndex('$.k25.target')).toBe(index);
  });

  it('reveals the root itself and refuses a path its pages do not hold', () => {
    const { row, page, load } = makeTree(tree);
    const model = new TreeModel(10, load, () => {});
    model.loadSnapshot({ root: row('$'), expandedIds: ['$'], pages: { $: page('$', 0, 10) } });
    expect(model.reveal({ targetId: '$', index: 0, total: 1, ancestorIds: [], pages: {} })).toBe(0);
    expect(model.reveal({ targetId: '$.nowhere', index: 0, total: 1, ancestorIds: ['$'], pages: { $: page('$', 0, 10) } })).toBe(-1);
    expect(model.reveal({ targetId: null, index: -1, total: 0, ancestorIds: [], pages: {} })).toBe(-1);
  });
});

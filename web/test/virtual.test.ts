import { describe, expect, it } from 'vitest';
import { computeWindow, scrollTopFor } from '../src/shared/virtual_list';
import { PagedRows } from '../src/shared/paged_rows';

describe('computeWindow', () => {
  it('draws the rows in view plus overscan', () => {
    const window = computeWindow(1000, 20, 400, 200, 5);
    expect(window.first).toBe(15);
    expect(window.first + window.count).toBe(35);
    expect(window.top).toBe(15 * 20);
    expect(window.spacerHeight).toBe(20000);
  });

  it('clamps at both ends', () => {
    expect(computeWindow(10, 20, 0, 400, 3)).toMatchObject({ first: 0, count: 10 });
    expect(computeWindow(0, 20, 0, 400, 3)).toMatchObject({ first: 0, count: 0 });
    const end = computeWindow(100, 20, 99999, 200, 0);
    expect(end.first + end.count).toBe(100);
  });

  it('maps a million rows onto a bounded scroll height and reaches the last row', () => {
    const total = 1_000_000;
    const rowHeight = 26;
    const viewport = 600;
    const top = computeWindow(total, rowHeight, 0, viewport, 0);
    expect(top.spacerHeight).toBeLessThan(total * rowHeight);
    const maxScroll = top.spacerHeight - viewport;
    const bottom = computeWindow(total, rowHeight, maxScroll, viewport, 0);
    expect(bottom.first + bottom.count).toBe(total);
    // Rows drawn at the bottom sit inside the viewport.
    expect(bottom.top).toBeGreaterThan(maxScroll - rowHeight);
    expect(bottom.top).toBeLessThanOrEqual(maxScroll);
    const middleIndex = 543_210;
    const scroll = scrollTopFor(total, rowHeight, middleIndex, viewport);
    expect(computeWindow(total, rowHeight, scroll, viewport, 0).first).toBe(middleIndex);
  });
});

/** A loader the test answers by hand, to see what is asked and in which order. */
function manualLoader() {
  const calls: { offset: number; resolve: (total: number) => void; reject: (error: Error) => void }[] = [];
  const load = (offset: number, limit: number) =>
    new Promise<{ rows: number[]; total: number }>((resolve, reject) => {
      calls.push({
        offset,
        resolve: (total) => resolve({ rows: Array.from({ length: limit }, (_, i) => offset + i), total }),
        reject,
      });
    });
  return { calls, load };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('PagedRows', () => {
  it('fetches one page at a time, the nearest to the focus first', async () => {
    const { calls, load } = manualLoader();
    let changes = 0;
    const rows = new PagedRows<number>(10, load, () => changes++, 8, 1000);
    expect(rows.get(5)).toBeUndefined();
    expect(rows.get(95)).toBeUndefined();
    rows.focus(95);
    rows.get(45);
    expect(calls.map((call) => call.offset)).toEqual([0]);
    calls[0].resolve(1000);
    await settle();
    expect(rows.get(5)).toBe(5);
    // Page 9 (the focus) before page 4.
    expect(calls.map((call) => call.offset)).toEqual([0, 90]);
    calls[1].resolve(1000);
    await settle();
    expect(calls.map((call) => call.offset)).toEqual([0, 90, 40]);
    expect(changes).toBe(2);
  });

  it('drops the pages farthest from the focus', async () => {
    const { calls, load } = manualLoader();
    const rows = new PagedRows<number>(10, load, () => {}, 3, 1000);
    for (const index of [0, 10, 20, 30]) {
      rows.focus(index);
      rows.get(index);
      calls[calls.length - 1].resolve(1000);
      await settle();
    }
    expect(rows.loadedPages()).toEqual([1, 2, 3]);
  });

  it('ignores a page that arrives after a reset and does not retry a failure by itself', async () => {
    const { calls, load } = manualLoader();
    const rows = new PagedRows<number>(10, load, () => {}, 4, 100);
    rows.get(0);
    rows.reset(50);
    calls[0].resolve(100);
    await settle();
    expect(rows.loadedPages()).toEqual([]);
    expect(rows.total).toBe(50);
    rows.get(0);
    calls[1].reject(new Error('TABLE_PAGE_FAILED'));
    await settle();
    expect(rows.lastError).toBeInstanceOf(Error);
    rows.get(0);
    expect(calls).toHaveLength(2);
    rows.retry();
    rows.get(0);
    expect(calls).toHaveLength(3);
  });
});

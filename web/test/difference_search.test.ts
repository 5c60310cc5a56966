import { describe, expect, it } from 'vitest';
import { neighbourDifference } from '../src/db/difference_search';

describe('neighbourDifference', () => {
  // Differences at merge positions 3, 7, 8 and 20 of a longer list.
  const seqs = [3, 7, 8, 20];
  const cases: { current: number; delta: number; expected: number; note: string }[] = [
    { current: 0, delta: 1, expected: 0, note: 'from before the first row to the first difference' },
    { current: 3, delta: 1, expected: 1, note: 'from a difference to the next one' },
    { current: 5, delta: 1, expected: 1, note: 'from an equal row to the next difference' },
    { current: 8, delta: 1, expected: 3, note: 'over a long run of equal rows' },
    { current: 20, delta: 1, expected: 0, note: 'wraps after the last difference' },
    { current: 25, delta: 1, expected: 0, note: 'wraps from past the last difference' },
    { current: 8, delta: -1, expected: 1, note: 'back to the previous difference' },
    { current: 10, delta: -1, expected: 2, note: 'back from an equal row' },
    { current: 3, delta: -1, expected: 3, note: 'wraps before the first difference' },
    { current: 0, delta: -1, expected: 3, note: 'from nothing selected backwards to the last' },
  ];
  for (const { current, delta, expected, note } of cases) {
    it(note, async () => {
      expect(await neighbourDifference(current, delta, seqs.length, async (k) => seqs[k])).toBe(expected);
    });
  }

  it('asks for few positions on a long list and none without differences', async () => {
    const asked: number[] = [];
    const many = Array.from({ length: 100000 }, (_, k) => k * 10 + 5);
    const k = await neighbourDifference(500_000, 1, many.length, async (index) => {
      asked.push(index);
      return many[index];
    });
    expect(many[k]).toBe(500_005);
    expect(asked.length).toBeLessThanOrEqual(18);
    expect(await neighbourDifference(1, 1, 0, async () => 0)).toBe(-1);
  });
});

import { describe, expect, it } from 'vitest';
import { inOrder } from '../src/shared/in_order';

describe('inOrder', () => {
  it('runs quick calls one after another, each from where the last one ended', async () => {
    let position = 0;
    const seen: number[] = [];
    // Each step reads the position, waits as for an engine reply, then moves on from it.
    const step = inOrder(async (delta: number) => {
      const from = position;
      await new Promise((resolve) => setTimeout(resolve, 5));
      position = from + delta;
      seen.push(position);
    });
    await Promise.all([step(1), step(1), step(1), step(1), step(1)]);
    expect(seen).toEqual([1, 2, 3, 4, 5]);
  });

  it('goes on after a step that failed', async () => {
    const ran: string[] = [];
    const step = inOrder(async (name: string) => {
      ran.push(name);
      if (name === 'bad') throw new Error('no reply');
    });
    await Promise.all([step('first'), step('bad'), step('after')]);
    expect(ran).toEqual(['first', 'bad', 'after']);
  });
});

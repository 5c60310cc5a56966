import { describe, expect, it } from 'vitest';
import { diffGenerator, diffTexts, myersRange, noIgnoring, splitLines, type Hunk, type TextOptions } from '../src/text/line_diff';
import { unifiedDiff } from '../src/text/unified_diff';

/** Applies the hunks to the left lines; must give the right lines (under no ignoring). */
function apply(left: string, right: string, hunks: Hunk[]): string[] {
  const a = splitLines(left);
  const b = splitLines(right);
  const line = (split: typeof a, i: number) => split.text.slice(split.starts[i], split.ends[i]);
  const out: string[] = [];
  let at = 0;
  for (const hunk of hunks) {
    for (; at < hunk.a0; at++) out.push(line(a, at));
    for (let j = hunk.b0; j < hunk.b1; j++) out.push(line(b, j));
    at = hunk.a1;
  }
  for (; at < a.count; at++) out.push(line(a, at));
  return out;
}

function linesOf(text: string): string[] {
  const split = splitLines(text);
  return Array.from({ length: split.count }, (_, i) => text.slice(split.starts[i], split.ends[i]));
}

/** A small deterministic random generator, so failures repeat. */
function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x7fffffff;
  };
}

describe('splitLines', () => {
  it.each([
    ['', 0],
    ['a', 1],
    ['a\n', 1],
    ['a\r\nb', 2],
    ['\n\n', 2],
  ])('%j has %i lines', (text, count) => {
    expect(splitLines(text).count).toBe(count);
  });
  it('keeps the carriage return out of the line', () => {
    expect(linesOf('a\r\nb\r\n')).toEqual(['a', 'b']);
  });
});

describe('diffTexts', () => {
  const cases: { name: string; left: string; right: string; options?: TextOptions; hunks: Hunk[] }[] = [
    { name: 'equal texts', left: 'a\nb\n', right: 'a\nb\n', hunks: [] },
    { name: 'one changed line', left: 'a\nb\nc\n', right: 'a\nB\nc\n', hunks: [{ a0: 1, a1: 2, b0: 1, b1: 2 }] },
    { name: 'added at the end', left: 'a\n', right: 'a\nb\n', hunks: [{ a0: 1, a1: 1, b0: 1, b1: 2 }] },
    { name: 'removed at the start', left: 'x\na\n', right: 'a\n', hunks: [{ a0: 0, a1: 1, b0: 0, b1: 0 }] },
    { name: 'white space ignored', left: 'a  b\nc\n', right: 'a b\n c\n', options: { ...noIgnoring, ignoreWhitespace: true }, hunks: [] },
    { name: 'white space counted', left: 'a  b\n', right: 'a b\n', hunks: [{ a0: 0, a1: 1, b0: 0, b1: 1 }] },
    { name: 'case ignored', left: 'Hello\n', right: 'hello\n', options: { ...noIgnoring, ignoreCase: true }, hunks: [] },
    { name: 'line endings counted', left: 'a\r\nb\r\n', right: 'a\nb\n', hunks: [{ a0: 0, a1: 2, b0: 0, b1: 2 }] },
    { name: 'line endings ignored', left: 'a\r\nb\r\n', right: 'a\nb\n', options: { ...noIgnoring, ignoreLineEndings: true }, hunks: [] },
    { name: 'missing final line break', left: 'a\nb', right: 'a\nb\n', hunks: [{ a0: 1, a1: 2, b0: 1, b1: 2 }] },
  ];
  it.each(cases)('$name', ({ left, right, options, hunks }) => {
    expect(diffTexts(left, right, options)).toEqual(hunks);
  });

  it('turns the left text into the right one for random edits', () => {
    const next = random(7);
    for (let round = 0; round < 200; round++) {
      const base = Array.from({ length: Math.floor(next() * 60) }, () => `line ${Math.floor(next() * 12)}`);
      const edited = base.flatMap((line) => {
        const roll = next();
        if (roll < 0.1) return [];
        if (roll < 0.2) return [line, `new ${Math.floor(next() * 5)}`];
        if (roll < 0.3) return [`changed ${line}`];
        return [line];
      });
      const left = base.join('\n');
      const right = edited.join('\n');
      expect(apply(left, right, diffTexts(left, right))).toEqual(linesOf(right));
    }
  });

  it('finds a minimal diff for small ranges', () => {
    const ka = Int32Array.from([1, 2, 3, 4, 5]);
    const kb = Int32Array.from([1, 3, 4, 6, 5]);
    expect(myersRange(ka, kb, 0, 5, 0, 5, 100)).toEqual([
      { a0: 1, a1: 2, b0: 1, b1: 1 },
      { a0: 4, a1: 4, b0: 3, b1: 4 },
    ]);
    expect(myersRange(ka, kb, 0, 5, 0, 5, 1)).toBeNull();
  });

  it('splits large texts at unique lines and keeps them exact', () => {
    // Past the exact-diff limits: 20,000 lines with every 1,000th changed.
    const left = Array.from({ length: 20000 }, (_, i) => `row ${i}`);
    const right = left.map((line, i) => (i % 1000 === 500 ? `${line} edited` : line));
    const hunks = diffTexts(left.join('\n'), right.join('\n'));
    expect(hunks).toHaveLength(20);
    expect(hunks[0]).toEqual({ a0: 500, a1: 501, b0: 500, b1: 501 });
    expect(apply(left.join('\n'), right.join('\n'), hunks)).toEqual(right);
  });

  it('yields while it works on a large text, so a page can slice it', () => {
    const left = Array.from({ length: 60000 }, (_, i) => `entry ${i % 977} ${i}`).join('\n');
    const right = left.replace('entry 5 5', 'entry five');
    const generator = diffGenerator(splitLines(left), splitLines(right), noIgnoring);
    let yields = 0;
    let step = generator.next();
    while (!step.done) {
      yields++;
      step = generator.next();
    }
    expect(yields).toBeGreaterThan(3);
    expect(step.value).toHaveLength(1);
  });
});

describe('unifiedDiff', () => {
  it('writes hunks with context and line numbers', () => {
    const left = 'one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n';
    const right = 'one\ntwo\nTHREE\nfour\nfive\nsix\nseven\neight\nnine\nten\neleven\n';
    const a = splitLines(left);
    const b = splitLines(right);
    const text = unifiedDiff(a, b, diffTexts(left, right), 'a/notes.txt', 'b/notes.txt');
    expect(text).toBe(
      [
        '--- a/notes.txt',
        '+++ b/notes.txt',
        '@@ -1,6 +1,6 @@',
        ' one',
        ' two',
        '-three',
        '+THREE',
        ' four',
        ' five',
        ' six',
        '@@ -8,3 +8,4 @@',
        ' eight',
        ' nine',
        ' ten',
        '+eleven',
        '',
      ].join('\n'),
    );
  });

  it('marks a missing final line break and writes nothing for equal texts', () => {
    const a = splitLines('a\nb');
    const b = splitLines('a\nc\n');
    expect(unifiedDiff(a, b, diffTexts('a\nb', 'a\nc\n'), 'l', 'r')).toBe('--- l\n+++ r\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n');
    expect(unifiedDiff(a, a, [], 'l', 'r')).toBe('');
  });

  it('names an empty side as line 0', () => {
    const a = splitLines('');
    const b = splitLines('x\n');
    expect(unifiedDiff(a, b, diffTexts('', 'x\n'), 'l', 'r')).toBe('--- l\n+++ r\n@@ -0,0 +1 @@\n+x\n');
  });
});

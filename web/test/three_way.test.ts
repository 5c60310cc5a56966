import { describe, expect, it } from 'vitest';
import { mergeThreeWay, resolvedLines, resultText, splitLines } from '../src/merge/three_way';

// Lines written as words keep the table readable: "a b c" is the text "a\nb\nc\n".
const text = (words: string) => (words === '' ? '' : words.split(' ').join('\n') + '\n');
const block = (local: string, base: string, remote: string) =>
  `<<<<<<< LOCAL\n${text(local)}||||||| BASE\n${text(base)}=======\n${text(remote)}>>>>>>> REMOTE\n`;

describe('mergeThreeWay', () => {
  const cases: { name: string; base: string; local: string; remote: string; result: string; conflicts: number; automatic: number }[] = [
    { name: 'nothing changed', base: 'a b c', local: 'a b c', remote: 'a b c', result: text('a b c'), conflicts: 0, automatic: 0 },
    { name: 'local changed a line', base: 'a b c', local: 'a B c', remote: 'a b c', result: text('a B c'), conflicts: 0, automatic: 1 },
    { name: 'remote changed a line', base: 'a b c', local: 'a b c', remote: 'a b C', result: text('a b C'), conflicts: 0, automatic: 1 },
    { name: 'each side changed its own line', base: 'a b c d e', local: 'A b c d e', remote: 'a b c d E', result: text('A b c d E'), conflicts: 0, automatic: 2 },
    { name: 'both changed a line the same way', base: 'a b c', local: 'a X c', remote: 'a X c', result: text('a X c'), conflicts: 0, automatic: 1 },
    { name: 'local deleted a line', base: 'a b c', local: 'a c', remote: 'a b c', result: text('a c'), conflicts: 0, automatic: 1 },
    { name: 'remote deleted the last line', base: 'a b c', local: 'a b c', remote: 'a b', result: text('a b'), conflicts: 0, automatic: 1 },
    { name: 'both deleted the same line', base: 'a b c', local: 'a c', remote: 'a c', result: text('a c'), conflicts: 0, automatic: 1 },
    { name: 'remote appended lines', base: 'a', local: 'a', remote: 'a b c', result: text('a b c'), conflicts: 0, automatic: 1 },
    { name: 'changed differently', base: 'a b c', local: 'a L c', remote: 'a R c', result: `a\n${block('L', 'b', 'R')}c\n`, conflicts: 1, automatic: 0 },
    { name: 'one deleted what the other changed', base: 'a b c', local: 'a c', remote: 'a R c', result: `a\n${block('', 'b', 'R')}c\n`, conflicts: 1, automatic: 0 },
    { name: 'both inserted at the same place', base: 'a c', local: 'a L c', remote: 'a R c', result: `a\n${block('L', '', 'R')}c\n`, conflicts: 1, automatic: 0 },
    { name: 'a conflict beside an automatic change', base: 'a b c d e', local: 'a L c d E', remote: 'a R c d e', result: `a\n${block('L', 'b', 'R')}c\nd\nE\n`, conflicts: 1, automatic: 1 },
    { name: 'two conflicts', base: 'a b c d e', local: 'a L c M e', remote: 'a R c N e', result: `a\n${block('L', 'b', 'R')}c\n${block('M', 'd', 'N')}e\n`, conflicts: 2, automatic: 0 },
    { name: 'an empty base, sides differ', base: '', local: 'x', remote: 'y', result: block('x', '', 'y'), conflicts: 1, automatic: 0 },
  ];
  it.each(cases)('$name', ({ base, local, remote, result, conflicts, automatic }) => {
    const merge = mergeThreeWay(text(base), text(local), text(remote));
    expect(resultText(merge)).toBe(result);
    expect({ conflicts: merge.conflicts, automatic: merge.automatic }).toEqual({ conflicts, automatic });
  });

  it('keeps CRLF line ends and writes the markers with them', () => {
    const merge = mergeThreeWay('a\r\nb\r\n', 'a\r\nL\r\n', 'a\r\nR\r\n');
    expect(resultText(merge)).toBe('a\r\n<<<<<<< LOCAL\r\nL\r\n||||||| BASE\r\nb\r\n=======\r\nR\r\n>>>>>>> REMOTE\r\n');
  });

  it('gives a last line without an end one inside the block, so each marker stays on its own line', () => {
    const merge = mergeThreeWay('a\nb', 'a\nL', 'a\nR');
    expect(resultText(merge)).toBe(`a\n${block('L', 'b', 'R')}`);
  });

  // Lines found once on every side anchor the merge; these show the regions stay whole and
  // lines that are not unique are still merged by diff3 between the anchors.
  it.each([
    ['unchanged lines around a change are one region each', 'a b c d e f', 'a b X d e f', 'a b c d e f', 'a b X d e f', ['same', 'local', 'same']],
    ['a line repeated on one side is no anchor', 'a b c d', 'a b b c D', 'a b c d', 'a b b c D', ['same', 'local', 'same', 'local']],
  ])('%s', (_name, base, local, remote, result, kinds) => {
    const merge = mergeThreeWay(text(base), text(local), text(remote));
    expect(resultText(merge)).toBe(text(result));
    expect(merge.regions.map((region) => region.kind)).toEqual(kinds);
  });

  it('names where a conflict starts on each side', () => {
    const merge = mergeThreeWay(text('a b c'), text('x y a L c'), text('a R c'));
    const conflict = merge.regions.find((region) => region.kind === 'conflict');
    expect(conflict && { local: conflict.localLine, remote: conflict.remoteLine }).toEqual({ local: 3, remote: 1 });
  });
});

describe('resolvedLines', () => {
  const conflict = { local: ['L1\n', 'L2'], remote: ['R\n'] };
  it.each([
    ['local', ['L1\n', 'L2']],
    ['remote', ['R\n']],
    ['localFirst', ['L1\n', 'L2\n', 'R\n']],
    ['remoteFirst', ['R\n', 'L1\n', 'L2']],
  ] as const)('%s', (resolution, lines) => {
    expect(resolvedLines(conflict, resolution)).toEqual(lines);
  });
});

describe('splitLines', () => {
  it.each([
    ['', []],
    ['a', ['a']],
    ['a\n', ['a\n']],
    ['a\r\nb', ['a\r\n', 'b']],
    ['\n\n', ['\n', '\n']],
  ])('%j', (input, lines) => {
    expect(splitLines(input)).toEqual(lines);
    expect(lines.join('')).toBe(input);
  });
});

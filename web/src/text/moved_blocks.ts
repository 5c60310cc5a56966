// Moved blocks: a run of at least kMinMovedLines non-blank lines deleted in one change and
// inserted, equal under the ignore options, in another. Works on line hunks only, so the
// same code serves the first diff and the chunks CodeMirror keeps after edits. The stops
// of stepping put each move once, and leave out changes that are nothing but moves.
//
// Example: left  [a, b, c, d, x, y]   right [x, y, a, b, c, d]
//   hunks   {a0 0, a1 4, b0 0, b1 0} {a0 6, a1 6, b0 2, b1 6}
//   moves   [{ left: [0, 4), right: [2, 6) }]   stops: one move, no change.
import type { ChangeSpec, Text } from '@codemirror/state';
import { normalizeLine, type Hunk, type TextOptions } from './line_diff';

export const kMinMovedLines = 3;
// A line seen this often among the inserted lines (a brace, "end") starts no move search:
// it would make the search quadratic and says nothing on its own.
const kMaxCandidates = 64;

export interface MovedBlock {
  /** Lines [leftFrom, leftTo) of the left side... */
  leftFrom: number;
  leftTo: number;
  /** ...appear as lines [rightFrom, rightTo) of the right side. */
  rightFrom: number;
  rightTo: number;
  /** The hunks (indices) the block was deleted from and inserted into. */
  leftHunk: number;
  rightHunk: number;
}

export type LineAt = (line: number) => string;

/** The moved blocks among the hunks, ordered by their left place. */
export function findMoves(left: LineAt, right: LineAt, hunks: readonly Hunk[], options: TextOptions): MovedBlock[] {
  const keyOf = (line: string) => normalizeLine(line, options);
  const blank = (key: string) => key.trim() === '';
  // Every inserted line by its key: right line and the hunk it belongs to.
  const inserted = new Map<string, number[]>();
  const rightKeys = new Map<number, string>();
  const rightHunkOf = new Map<number, number>();
  hunks.forEach((hunk, index) => {
    for (let line = hunk.b0; line < hunk.b1; line++) {
      const key = keyOf(right(line));
      rightKeys.set(line, key);
      rightHunkOf.set(line, index);
      if (blank(key)) continue;
      const list = inserted.get(key);
      if (list) list.push(line);
      else inserted.set(key, [line]);
    }
  });
  const usedRight = new Set<number>();
  const moves: MovedBlock[] = [];
  hunks.forEach((hunk, leftHunk) => {
    const leftKeys: string[] = [];
    for (let line = hunk.a0; line < hunk.a1; line++) leftKeys.push(keyOf(left(line)));
    let at = 0;
    while (at < leftKeys.length) {
      const candidates = blank(leftKeys[at]) ? undefined : inserted.get(leftKeys[at]);
      let best: MovedBlock | null = null;
      let bestLength = 0;
      if (candidates && candidates.length <= kMaxCandidates) {
        for (const start of candidates) {
          const rightHunk = rightHunkOf.get(start)!;
          if (rightHunk === leftHunk || usedRight.has(start)) continue;
          const end = hunks[rightHunk].b1;
          let length = 0;
          while (at + length < leftKeys.length && start + length < end && !usedRight.has(start + length) && rightKeys.get(start + length) === leftKeys[at + length]) length++;
          // Blank lines at the end of a run belong to what follows, not to the move.
          while (length > 0 && blank(leftKeys[at + length - 1])) length--;
          if (length > bestLength) {
            bestLength = length;
            best = { leftFrom: hunk.a0 + at, leftTo: hunk.a0 + at + length, rightFrom: start, rightTo: start + length, leftHunk, rightHunk };
          }
        }
      }
      const nonBlank = best ? leftKeys.slice(at, at + bestLength).filter((key) => !blank(key)).length : 0;
      if (best && nonBlank >= kMinMovedLines) {
        moves.push(best);
        for (let line = best.rightFrom; line < best.rightTo; line++) usedRight.add(line);
        at += bestLength;
      } else {
        at++;
      }
    }
  });
  return moves;
}

export type Stop = { kind: 'change'; hunk: number } | { kind: 'move'; move: number };

/**
 * The places stepping stops at, in order: each move once, where its first part comes, and
 * every hunk that holds more than moved lines. Blank lines beside a move (the gap left
 * between two functions) do not make its hunk a change of its own.
 */
export function stopsOf(hunks: readonly Hunk[], moves: readonly MovedBlock[], left: LineAt, right: LineAt): Stop[] {
  const moved = [new Set<number>(), new Set<number>()];
  const firstMove = new Map<number, number[]>();
  moves.forEach((move, index) => {
    for (let line = move.leftFrom; line < move.leftTo; line++) moved[0].add(line);
    for (let line = move.rightFrom; line < move.rightTo; line++) moved[1].add(line);
    const at = Math.min(move.leftHunk, move.rightHunk);
    firstMove.set(at, [...(firstMove.get(at) ?? []), index]);
  });
  const onlyMoved = (from: number, to: number, side: 0 | 1): boolean => {
    const text = side === 0 ? left : right;
    let any = false;
    for (let line = from; line < to; line++) {
      if (moved[side].has(line)) any = true;
      else if (text(line).trim() !== '') return false;
    }
    return any || from === to;
  };
  const stops: Stop[] = [];
  hunks.forEach((hunk, index) => {
    const moves = firstMove.get(index) ?? [];
    for (const move of moves) stops.push({ kind: 'move', move });
    if (!(onlyMoved(hunk.a0, hunk.a1, 0) && onlyMoved(hunk.b0, hunk.b1, 1))) stops.push({ kind: 'change', hunk: index });
  });
  return stops;
}

/** The line on the other side where a block from [from, ...) of this hunk would sit. */
export function counterpartLine(hunk: Hunk, from: number, fromLeft: boolean): number {
  return fromLeft ? hunk.b0 + Math.min(from - hunk.a0, hunk.b1 - hunk.b0) : hunk.a0 + Math.min(from - hunk.b0, hunk.a1 - hunk.a0);
}

/**
 * The edit that carries a move across to `target`: its lines [removeFrom, removeTo) go, and
 * `block` (lines without breaks) comes in before line insertAt, both in target's lines
 * before the edit (0-based, as CodeMirror's lines less one).
 */
export function moveChanges(target: Text, removeFrom: number, removeTo: number, insertAt: number, block: readonly string[], lineBreak: string): ChangeSpec[] {
  const start = (line: number) => target.line(line + 1).from;
  const removal =
    removeTo < target.lines
      ? { from: start(removeFrom), to: start(removeTo) }
      : { from: removeFrom > 0 ? target.line(removeFrom).to : 0, to: target.length };
  const joined = block.join(lineBreak);
  const insertion = insertAt < target.lines ? { from: start(insertAt), insert: joined + lineBreak } : { from: target.length, insert: (target.length ? lineBreak : '') + joined };
  return [removal, insertion];
}

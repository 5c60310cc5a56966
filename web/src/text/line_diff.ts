// Line diff for texts of any size: lines become integer keys (after the ignore options),
// common ends are trimmed, large ranges are split at lines unique on both sides
// (patience anchors) and small ranges get an exact Myers diff. The work is a generator
// that yields now and then, so a page can run it in slices and stay responsive.

import { applyRules, type ActiveRules, type RuledLines } from './ignore_rules';

export interface TextOptions {
  ignoreWhitespace: boolean;
  ignoreCase: boolean;
  ignoreLineEndings: boolean;
}

export const noIgnoring: TextOptions = { ignoreWhitespace: false, ignoreCase: false, ignoreLineEndings: false };

/** A run of differing lines: [a0, a1) on the left replaced by [b0, b1) on the right. */
export interface Hunk {
  a0: number;
  a1: number;
  b0: number;
  b1: number;
}

/** The lines of a text: line i is text[starts[i], ends[i]), its break text[ends[i], starts[i+1]). */
export interface SplitText {
  text: string;
  starts: Int32Array;
  ends: Int32Array;
  count: number;
}

/**
 * Splits at "\n"; a "\r" before it belongs to the break. A final break ends the last line,
 * unless editorLines: then, as in an editor, it starts an empty one, and starts[count] is
 * one past the end (where a line after a final break would begin).
 */
export function splitLines(text: string, editorLines = false): SplitText {
  let count = 1;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) count++;
  if (!editorLines && (text.length === 0 || text.endsWith('\n'))) count--;
  const starts = new Int32Array(count + 1);
  const ends = new Int32Array(count);
  let line = 0;
  let start = 0;
  while (line < count) {
    let next = text.indexOf('\n', start);
    if (next < 0) next = text.length;
    starts[line] = start;
    ends[line] = next > start && text.charCodeAt(next - 1) === 13 ? next - 1 : next;
    line++;
    start = next + 1;
  }
  starts[count] = editorLines ? text.length + 1 : text.length;
  return { text, starts, ends, count };
}

/** The text a line is compared by, after the ignore options. */
export function normalizeLine(line: string, options: TextOptions): string {
  let value = options.ignoreWhitespace ? line.replace(/\s+/g, '') : line;
  if (options.ignoreCase) value = value.toLowerCase();
  return value;
}

/** The line break of line i ("\r\n", "\n" or "" for a last line without one). */
export function breakOf(split: SplitText, line: number): string {
  return split.text.slice(split.ends[line], line + 1 < split.count ? split.starts[line + 1] : split.text.length);
}

/** The text line i of a side is compared by: `text` after the options, with the side's break (or the line's own when null) unless line endings are ignored. */
export function lineKey(split: SplitText, line: number, text: string, options: TextOptions, sideBreak: string | null): string {
  const key = normalizeLine(text, options);
  return options.ignoreLineEndings ? key : `${key}\u0000${sideBreak ?? breakOf(split, line)}`;
}

/** The text of line i as it is. */
export function lineText(split: SplitText, line: number): string {
  return split.text.slice(split.starts[line], split.ends[line]);
}

/** A diff under ignore rules, with what the rules made of each side's lines (null without rules). */
export interface RuledDiff {
  hunks: Hunk[];
  ruled: [RuledLines, RuledLines] | null;
}

const kYieldEvery = 20000;
const kMyersMaxLines = 4000;
const kMyersMaxCost = 1200;

/**
 * Gives both sides' lines shared integer keys. With ignore rules, only the lines the rules
 * keep get keys, and kept maps each key back to its line.
 */
function* keyLines(
  a: SplitText,
  b: SplitText,
  options: TextOptions,
  breaks: { a: string; b: string } | null,
  rules: ActiveRules | null,
): Generator<void, { keys: [Int32Array, Int32Array]; keyCount: number; kept: [Int32Array, Int32Array] | null; ruled: [RuledLines, RuledLines] | null }> {
  const ids = new Map<string, number>();
  const keys: Int32Array[] = [];
  const kept: Int32Array[] = [];
  const ruledSides: RuledLines[] = [];
  let work = 0;
  for (const [split, side] of [[a, 'a'], [b, 'b']] as const) {
    const lineAt = (line: number) => lineText(split, line);
    const ruled = rules ? applyRules(rules, lineAt, split.count, options.ignoreCase) : null;
    const lines = ruled ? Int32Array.from({ length: split.count }, (_, line) => line).filter((line) => !ruled.hidden[line]) : null;
    const count = lines ? lines.length : split.count;
    const out = new Int32Array(count);
    for (let index = 0; index < count; index++) {
      const line = lines ? lines[index] : index;
      const key = lineKey(split, line, ruled?.texts?.[line] ?? lineAt(line), options, breaks ? breaks[side] : null);
      let id = ids.get(key);
      if (id === undefined) {
        id = ids.size;
        ids.set(key, id);
      }
      out[index] = id;
      if (++work % kYieldEvery === 0) yield;
    }
    keys.push(out);
    if (lines && ruled) {
      kept.push(lines);
      ruledSides.push(ruled);
    }
  }
  return {
    keys: [keys[0], keys[1]],
    keyCount: ids.size,
    kept: rules ? [kept[0], kept[1]] : null,
    ruled: rules ? [ruledSides[0], ruledSides[1]] : null,
  };
}

/**
 * Hunks over the kept lines, as hunks over all lines: skipped lines between two kept ones
 * of a hunk join it; an empty side sits just before the next kept line, as the other side
 * starts at its first kept line, or right after the last one when none follows (skipped
 * lines at the end, such as the empty line after a final break, stay after the change).
 */
function unkeep(hunks: Hunk[], keptA: Int32Array, keptB: Int32Array): Hunk[] {
  const range = (kept: Int32Array, from: number, to: number): [number, number] => {
    if (from < to) return [kept[from], kept[to - 1] + 1];
    const at = from < kept.length ? kept[from] : from > 0 ? kept[from - 1] + 1 : 0;
    return [at, at];
  };
  return hunks.map((hunk) => {
    const [a0, a1] = range(keptA, hunk.a0, hunk.a1);
    const [b0, b1] = range(keptB, hunk.b0, hunk.b1);
    return { a0, a1, b0, b1 };
  });
}

/** Exact diff of a small range, or null when it costs more than maxCost edits. */
export function myersRange(ka: Int32Array, kb: Int32Array, a0: number, a1: number, b0: number, b1: number, maxCost: number): Hunk[] | null {
  const n = a1 - a0;
  const m = b1 - b0;
  const limit = Math.min(maxCost, n + m);
  const offset = limit + 1;
  const v = new Int32Array(2 * limit + 3);
  const trace: Int32Array[] = [];
  let found = -1;
  outer: for (let d = 0; d <= limit; d++) {
    trace.push(v.slice(offset - d - 1, offset + d + 2));
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && ka[a0 + x] === kb[b0 + y]) {
        x++;
        y++;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break outer;
      }
    }
  }
  if (found < 0) return null;
  // Walk back from the end; each step is one deleted (a) or inserted (b) line.
  const edits: { x: number; y: number; deleted: boolean }[] = [];
  let x = n;
  let y = m;
  for (let d = found; d > 0; d--) {
    const snapshot = trace[d];
    const at = (k: number) => snapshot[k + d + 1];
    const k = x - y;
    const down = k === -d || (k !== d && at(k - 1) < at(k + 1));
    const previousK = down ? k + 1 : k - 1;
    const previousX = at(previousK);
    const previousY = previousX - previousK;
    edits.push({ x: previousX, y: previousY, deleted: !down });
    x = previousX;
    y = previousY;
  }
  edits.reverse();
  const hunks: Hunk[] = [];
  for (const edit of edits) {
    const last = hunks[hunks.length - 1];
    const ax = a0 + edit.x;
    const by = b0 + edit.y;
    if (last && last.a1 === ax && last.b1 === by) {
      if (edit.deleted) last.a1++;
      else last.b1++;
    } else {
      hunks.push({ a0: ax, a1: ax + (edit.deleted ? 1 : 0), b0: by, b1: by + (edit.deleted ? 0 : 1) });
    }
  }
  return hunks;
}

/** Lines unique on both sides of a range, paired, in increasing order on both sides. */
function anchorsOf(ka: Int32Array, kb: Int32Array, a0: number, a1: number, b0: number, b1: number, countA: Int32Array, countB: Int32Array, whereB: Int32Array): [number, number][] {
  for (let i = a0; i < a1; i++) countA[ka[i]]++;
  for (let j = b0; j < b1; j++) {
    countB[kb[j]]++;
    whereB[kb[j]] = j;
  }
  const pairs: [number, number][] = [];
  for (let i = a0; i < a1; i++) {
    const key = ka[i];
    if (countA[key] === 1 && countB[key] === 1) pairs.push([i, whereB[key]]);
  }
  for (let i = a0; i < a1; i++) countA[ka[i]] = 0;
  for (let j = b0; j < b1; j++) countB[kb[j]] = 0;
  // Longest increasing run of right positions (patience sorting).
  const tails: number[] = [];
  const previous = new Int32Array(pairs.length).fill(-1);
  for (let p = 0; p < pairs.length; p++) {
    let low = 0;
    let high = tails.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (pairs[tails[middle]][1] < pairs[p][1]) low = middle + 1;
      else high = middle;
    }
    if (low > 0) previous[p] = tails[low - 1];
    tails[low] = p;
  }
  const chosen: [number, number][] = [];
  for (let p = tails.length ? tails[tails.length - 1] : -1; p >= 0; p = previous[p]) chosen.push(pairs[p]);
  return chosen.reverse();
}

/** The differing line runs of two texts, in order. */
export function* diffGenerator(a: SplitText, b: SplitText, options: TextOptions, breaks: { a: string; b: string } | null = null, rules: ActiveRules | null = null): Generator<void, Hunk[]> {
  return (yield* diffWithRules(a, b, options, breaks, rules)).hunks;
}

/** As diffGenerator, also giving what the rules made of the lines (to count what they hide). */
export function* diffWithRules(a: SplitText, b: SplitText, options: TextOptions, breaks: { a: string; b: string } | null, rules: ActiveRules | null): Generator<void, RuledDiff> {
  const { keys, keyCount, kept, ruled } = yield* keyLines(a, b, options, breaks, rules);
  const [ka, kb] = keys;
  const countA = new Int32Array(keyCount);
  const countB = new Int32Array(keyCount);
  const whereB = new Int32Array(keyCount);
  const hunks: Hunk[] = [];
  const emit = (hunk: Hunk) => {
    const last = hunks[hunks.length - 1];
    if (last && last.a1 === hunk.a0 && last.b1 === hunk.b0) {
      last.a1 = hunk.a1;
      last.b1 = hunk.b1;
    } else {
      hunks.push({ ...hunk });
    }
  };
  // Ranges still to diff, the next one on top.
  const stack: Hunk[] = [{ a0: 0, a1: ka.length, b0: 0, b1: kb.length }];
  let work = 0;
  while (stack.length) {
    let { a0, a1, b0, b1 } = stack.pop()!;
    while (a0 < a1 && b0 < b1 && ka[a0] === kb[b0]) {
      a0++;
      b0++;
    }
    while (a0 < a1 && b0 < b1 && ka[a1 - 1] === kb[b1 - 1]) {
      a1--;
      b1--;
    }
    work += a1 - a0 + (b1 - b0);
    if (work > kYieldEvery) {
      work = 0;
      yield;
    }
    if (a0 === a1 && b0 === b1) continue;
    if (a0 === a1 || b0 === b1) {
      emit({ a0, a1, b0, b1 });
      continue;
    }
    if (a1 - a0 <= kMyersMaxLines && b1 - b0 <= kMyersMaxLines) {
      const exact = myersRange(ka, kb, a0, a1, b0, b1, kMyersMaxCost);
      if (exact) {
        for (const hunk of exact) emit(hunk);
        continue;
      }
    }
    const anchors = anchorsOf(ka, kb, a0, a1, b0, b1, countA, countB, whereB);
    if (anchors.length === 0) {
      emit({ a0, a1, b0, b1 });
      continue;
    }
    // The gaps between anchors, pushed last-first so that they come off in order.
    const gaps: Hunk[] = [];
    let fromA = a0;
    let fromB = b0;
    for (const [i, j] of anchors) {
      gaps.push({ a0: fromA, a1: i, b0: fromB, b1: j });
      fromA = i + 1;
      fromB = j + 1;
    }
    gaps.push({ a0: fromA, a1, b0: fromB, b1 });
    for (let g = gaps.length - 1; g >= 0; g--) stack.push(gaps[g]);
  }
  return { hunks: kept ? unkeep(hunks, kept[0], kept[1]) : hunks, ruled };
}

/** Runs a diff generator to its end at once (small texts, tests). */
export function runNow<T>(generator: Generator<void, T>): T {
  for (;;) {
    const step = generator.next();
    if (step.done) return step.value;
  }
}

/**
 * Runs a generator in slices of about sliceMs, letting the page draw and handle input in
 * between; onSlice reports that it is still working. cancelled() stops it (rejects).
 */
export function runSliced<T>(generator: Generator<void, T>, options: { sliceMs?: number; onSlice?: () => void; cancelled?: () => boolean } = {}): Promise<T> {
  const sliceMs = options.sliceMs ?? 12;
  return new Promise<T>((resolve, reject) => {
    const slice = () => {
      if (options.cancelled?.()) {
        reject(new Error('cancelled'));
        return;
      }
      const until = performance.now() + sliceMs;
      try {
        for (;;) {
          const step = generator.next();
          if (step.done) {
            resolve(step.value);
            return;
          }
          if (performance.now() >= until) break;
        }
      } catch (error) {
        reject(error);
        return;
      }
      options.onSlice?.();
      setTimeout(slice, 0);
    };
    slice();
  });
}

/** The hunks of two texts at once; editorLines splits as splitLines does with it. */
export function diffTexts(left: string, right: string, options: TextOptions = noIgnoring, editorLines = false, rules: ActiveRules | null = null): Hunk[] {
  return runNow(diffGenerator(splitLines(left, editorLines), splitLines(right, editorLines), options, null, rules));
}

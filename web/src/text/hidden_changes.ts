// How many changes the ignore rules hide, counted from the diff made with the rules rather
// than from a second diff without them. Only the stretches that diff shows as equal can
// hide anything: there the kept lines pair one to one, and the lines the rules skipped or
// compared by other text (a stripped comment) are set against each other as they are.
// Each run of lines that differ there is one hidden change; a run that touches a change
// shown anyway would be part of that change without the rules, so it is not counted.
//
// Example, blank lines skipped, "x" changed to "X":
//   left  [a, "", b, x]   right [a, b, "", X]
//   shown: x -> X.  Equal stretch: a=a, "" vs nothing, b=b, nothing vs "" (touches x -> X)
//   hidden: 1 (the blank line after a; the one before X is part of the shown change)
import { lineKey, lineText, myersRange, type RuledDiff, type SplitText, type TextOptions } from './line_diff';

// An exact diff of a stretch costs at most this many edits; past it the stretch is one change.
const kMaxCost = 1200;
const kMaxLines = 4000;
const kYieldEvery = 20000;

export function* hiddenChanges(a: SplitText, b: SplitText, options: TextOptions, breaks: { a: string; b: string } | null, found: RuledDiff): Generator<void, number> {
  if (!found.ruled) return 0;
  const [ruledA, ruledB] = found.ruled;
  const keyA = (line: number) => lineKey(a, line, lineText(a, line), options, breaks ? breaks.a : null);
  const keyB = (line: number) => lineKey(b, line, lineText(b, line), options, breaks ? breaks.b : null);
  // Lines both compared as they are, and paired, are equal as they are too.
  const sameAsIs = (i: number, j: number) => (ruledA.texts?.[i] == null && ruledB.texts?.[j] == null) || keyA(i) === keyB(j);

  /** The changes among lines [a0, a1) and [b0, b1) as they are, less those touching a shown change at either end. */
  const runsIn = (a0: number, a1: number, b0: number, b1: number, shownBefore: boolean, shownAfter: boolean): number => {
    const n = a1 - a0;
    const m = b1 - b0;
    if (n === 0 && m === 0) return 0;
    const ids = new Map<string, number>();
    const id = (key: string) => {
      let value = ids.get(key);
      if (value === undefined) ids.set(key, (value = ids.size));
      return value;
    };
    const ka = Int32Array.from({ length: n }, (_, index) => id(keyA(a0 + index)));
    const kb = Int32Array.from({ length: m }, (_, index) => id(keyB(b0 + index)));
    const runs = (n <= kMaxLines && m <= kMaxLines ? myersRange(ka, kb, 0, n, 0, m, kMaxCost) : null) ?? [{ a0: 0, a1: n, b0: 0, b1: m }];
    return runs.filter((run) => !(shownBefore && run.a0 === 0 && run.b0 === 0) && !(shownAfter && run.a1 === n && run.b1 === m)).length;
  };

  let count = 0;
  let work = 0;
  let fromA = 0;
  let fromB = 0;
  for (let index = 0; index <= found.hunks.length; index++) {
    const shown = found.hunks[index];
    const toA = shown ? shown.a0 : a.count;
    const toB = shown ? shown.b0 : b.count;
    // Walk the equal stretch; kept lines equal as they are split it into pieces.
    let i = fromA;
    let j = fromB;
    let pieceA = i;
    let pieceB = j;
    let touchesStart = index > 0;
    for (;;) {
      while (i < toA && ruledA.hidden[i]) i++;
      while (j < toB && ruledB.hidden[j]) j++;
      if (i >= toA || j >= toB) {
        count += runsIn(pieceA, toA, pieceB, toB, touchesStart, shown !== undefined);
        break;
      }
      if (sameAsIs(i, j)) {
        count += runsIn(pieceA, i, pieceB, j, touchesStart, false);
        pieceA = i + 1;
        pieceB = j + 1;
        touchesStart = false;
      }
      i++;
      j++;
      if (++work % kYieldEvery === 0) yield;
    }
    if (shown) {
      fromA = shown.a1;
      fromB = shown.b1;
    }
  }
  return count;
}

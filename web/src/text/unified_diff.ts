// The comparison as a unified diff (the format patch tools read): hunks of changed lines
// with three lines of context, "\ No newline at end of file" where a side lacks one.
import { breakOf, type Hunk, type SplitText } from './line_diff';

const kContext = 3;

function lineText(split: SplitText, line: number): string {
  return split.text.slice(split.starts[line], split.ends[line]);
}

function range(start: number, count: number): string {
  // An empty range names the line before it.
  const shown = count === 0 ? start : start + 1;
  return count === 1 ? `${shown}` : `${shown},${count}`;
}

export function unifiedDiff(a: SplitText, b: SplitText, hunks: Hunk[], leftName: string, rightName: string): string {
  if (hunks.length === 0) return '';
  const out: string[] = [`--- ${leftName}`, `+++ ${rightName}`];
  const push = (prefix: string, split: SplitText, line: number) => {
    out.push(prefix + lineText(split, line));
    if (line === split.count - 1 && breakOf(split, line) === '') out.push('\\ No newline at end of file');
  };
  let index = 0;
  while (index < hunks.length) {
    // Hunks closer than twice the context share one block.
    let last = index;
    while (last + 1 < hunks.length && hunks[last + 1].a0 - hunks[last].a1 <= 2 * kContext) last++;
    const startA = Math.max(0, hunks[index].a0 - kContext);
    const startB = startA + (hunks[index].b0 - hunks[index].a0);
    const endA = Math.min(a.count, hunks[last].a1 + kContext);
    const endB = Math.min(b.count, hunks[last].b1 + (endA - hunks[last].a1));
    out.push(`@@ -${range(startA, endA - startA)} +${range(startB, endB - startB)} @@`);
    let lineA = startA;
    for (let h = index; h <= last; h++) {
      const hunk = hunks[h];
      for (; lineA < hunk.a0; lineA++) push(' ', a, lineA);
      for (let i = hunk.a0; i < hunk.a1; i++) push('-', a, i);
      for (let j = hunk.b0; j < hunk.b1; j++) push('+', b, j);
      lineA = hunk.a1;
    }
    for (; lineA < endA; lineA++) push(' ', a, lineA);
    index = last + 1;
  }
  return `${out.join('\n')}\n`;
}

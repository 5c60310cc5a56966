// Finds the difference next to a row of the full row list. The differences are listed in
// merge order by their own filter, so a binary search over their positions finds the
// neighbour with a few one-row pages instead of a scan through every row.

/** Merge position (seq) of the k-th difference, 0-based. */
export type SeqOfDifference = (k: number) => Promise<number>;

/**
 * The list index (0-based, among the differences) of the first difference after the row at
 * merge position current (delta > 0) or the last one before it (delta < 0), wrapping around
 * at both ends; -1 when there are none.
 */
export async function neighbourDifference(current: number, delta: number, count: number, seqAt: SeqOfDifference): Promise<number> {
  if (count <= 0) return -1;
  let low = 0;
  let high = count;
  while (low < high) {
    const middle = (low + high) >> 1;
    const seq = await seqAt(middle);
    if (delta > 0 ? seq > current : seq >= current) high = middle;
    else low = middle + 1;
  }
  const k = delta > 0 ? low : low - 1;
  if (k >= count) return 0;
  if (k < 0) return count - 1;
  return k;
}

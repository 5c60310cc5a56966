// Renamed and moved files: a file only on the left and a file only on the right with the
// same bytes are one file under another name or in another folder, and are paired as
// "renamed". Only one-sided files whose size a one-sided file of the other side shares are
// hashed, so a comparison without such candidates reads no file for this. A comparison by
// size and time reads no file at all: there, equal size and modification second pair.
import type { Side } from '../shared/file_sides';
import type { FolderNode } from './folder_model';

export interface HashSource {
  /** A digest of the file's bytes; equal digests are taken for equal contents. */
  hash(side: Side, path: string): Promise<string>;
}

// Hashes kept in flight at once: the worker stays busy, other requests still get through.
const kParallelHashes = 8;

/**
 * Pairs the one-sided files below root as renamed (both get the status "renamed" and each
 * other as `partner`), after undoing the pairs of an earlier call. Empty files are never
 * paired: every empty file has the same bytes. Among several candidates for one digest, a
 * file keeps its own name first (moved to another folder), then paths pair in order.
 * Example: left "old/a.txt" and "b.txt", right "new/a.txt" and "c.txt", all four of one
 * content, pair as old/a.txt → new/a.txt and b.txt → c.txt. Folder statuses are not
 * updated here. Resolves to the number of pairs.
 */
export async function pairRenamed(
  root: FolderNode,
  source: HashSource,
  by: 'content' | 'sizeTime' = 'content',
  isStopped: () => boolean = () => false,
  onHashed: (hashed: number, toHash: number) => void = () => {},
): Promise<number> {
  const bySize = { left: new Map<number, FolderNode[]>(), right: new Map<number, FolderNode[]>() };
  const visit = (node: FolderNode) => {
    for (const child of node.children) {
      if (child.status === 'renamed') {
        child.status = child.left ? 'leftOnly' : 'rightOnly';
        child.partner = undefined;
      }
      if (child.dir) visit(child);
      else if ((child.status === 'leftOnly' || child.status === 'rightOnly') && !child.note) {
        const side: Side = child.left ? 'left' : 'right';
        const size = (child.left ?? child.right)!.size;
        if (size === 0) continue;
        const group = bySize[side].get(size);
        if (group) group.push(child);
        else bySize[side].set(size, [child]);
      }
    }
  };
  visit(root);

  const candidates: { node: FolderNode; side: Side }[] = [];
  for (const [size, lefts] of bySize.left) {
    const rights = bySize.right.get(size);
    if (!rights) continue;
    for (const node of lefts) candidates.push({ node, side: 'left' });
    for (const node of rights) candidates.push({ node, side: 'right' });
  }
  // A file that cannot be read stays one-sided; the comparison itself goes on.
  const digests = new Map<FolderNode, string | null>();
  if (by === 'sizeTime') for (const { node } of candidates) digests.set(node, String(Math.floor((node.left ?? node.right)!.mtime / 1000)));
  for (let start = 0; by === 'content' && start < candidates.length && !isStopped(); start += kParallelHashes) {
    const batch = candidates.slice(start, start + kParallelHashes);
    const hashes = await Promise.all(batch.map(({ node, side }) => source.hash(side, node.path).catch(() => null)));
    batch.forEach(({ node }, index) => digests.set(node, hashes[index]));
    onHashed(digests.size, candidates.length);
  }
  if (isStopped()) return 0;

  const byDigest = new Map<string, { left: FolderNode[]; right: FolderNode[] }>();
  for (const { node, side } of candidates) {
    if (digests.get(node) === null) continue;
    const key = `${(node.left ?? node.right)!.size}:${digests.get(node)}`;
    let group = byDigest.get(key);
    if (!group) byDigest.set(key, (group = { left: [], right: [] }));
    group[side].push(node);
  }
  let pairs = 0;
  const pair = (left: FolderNode, right: FolderNode) => {
    left.status = 'renamed';
    right.status = 'renamed';
    left.partner = right;
    right.partner = left;
    pairs++;
  };
  for (const { left, right } of byDigest.values()) {
    const byPath = (a: FolderNode, b: FolderNode) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);
    left.sort(byPath);
    right.sort(byPath);
    for (const node of left) {
      const sameName = right.find((other) => !other.partner && other.name === node.name);
      if (sameName) pair(node, sameName);
    }
    const restRight = right.filter((node) => !node.partner);
    for (const node of left.filter((node) => !node.partner)) {
      const other = restRight.shift();
      if (!other) break;
      pair(node, other);
    }
  }
  return pairs;
}

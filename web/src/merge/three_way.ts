// The three-way merge of a text: every region of BASE classified against LOCAL and REMOTE
// by diff3's rules (node-diff3), and the result text in which each conflict is a block
// of conflict markers. Pure: the merge page keeps the blocks and edits the result.
import { diff3MergeRegions, type IRegion } from 'node-diff3';

export type RegionKind =
  | 'same' // no side changed BASE here
  | 'local' // only LOCAL changed it: taken
  | 'remote' // only REMOTE changed it: taken
  | 'both' // both changed it the same way: taken
  | 'conflict'; // both changed it, differently: the user decides

export interface MergeRegion {
  kind: RegionKind;
  /** The lines the result holds for it (for a conflict, the marker block). */
  lines: string[];
  base: string[];
  local: string[];
  remote: string[];
  /** First line of the region in LOCAL and in REMOTE (0-based; -1 where the region does not say). */
  localLine: number;
  remoteLine: number;
}

export interface ThreeWayMerge {
  regions: MergeRegion[];
  conflicts: number;
  /** Regions taken from one side or from both without asking. */
  automatic: number;
}

/**
 * Lines with their line ends kept, so joining them gives the text back byte for byte:
 * "a\r\nb" → ["a\r\n", "b"]. An empty text has no lines.
 */
export function splitLines(text: string): string[] {
  if (text === '') return [];
  return text.match(/[^\n]*\n|[^\n]+$/g) ?? [];
}

export const kLocalMarker = '<<<<<<< LOCAL';
export const kBaseMarker = '||||||| BASE';
export const kSeparatorMarker = '=======';
export const kRemoteMarker = '>>>>>>> REMOTE';

/** The line end the text mostly uses, for the marker lines. */
function lineEndOf(lines: string[]): string {
  let crlf = 0;
  for (const line of lines) if (line.endsWith('\r\n')) crlf += 1;
  return crlf * 2 > lines.length ? '\r\n' : '\n';
}

/** A last line without its end gets one inside a block, so the marker after it stays a line of its own. */
function closed(lines: string[], lineEnd: string): string[] {
  if (lines.length === 0 || lines[lines.length - 1].endsWith('\n')) return lines;
  return [...lines.slice(0, -1), lines[lines.length - 1] + lineEnd];
}

/** The block git writes for a conflict (diff3 style, with the base between the sides). */
export function conflictBlock(local: string[], base: string[], remote: string[], lineEnd = '\n'): string[] {
  return [
    kLocalMarker + lineEnd,
    ...closed(local, lineEnd),
    kBaseMarker + lineEnd,
    ...closed(base, lineEnd),
    kSeparatorMarker + lineEnd,
    ...closed(remote, lineEnd),
    kRemoteMarker + lineEnd,
  ];
}

function sameLines(left: string[], right: string[]): boolean {
  return left.length === right.length && left.every((line, index) => line === right[index]);
}

export function mergeThreeWay(baseText: string, localText: string, remoteText: string): ThreeWayMerge {
  const base = splitLines(baseText);
  const local = splitLines(localText);
  const remote = splitLines(remoteText);
  const lineEnd = lineEndOf(local.length > 0 ? local : base);
  const regions: MergeRegion[] = [];
  let conflicts = 0;
  let automatic = 0;
  // diff3 reports what a side inserted but not what it only deleted: a deletion shows as
  // BASE lines skipped between two regions with no one-sided insertion standing for them.
  let baseLine = 0;
  let insertedSinceBase = false;
  const reachBase = (start: number, length: number) => {
    if (start > baseLine && !insertedSinceBase) automatic += 1;
    baseLine = start + length;
    insertedSinceBase = false;
  };
  for (const region of regionsBetweenAnchors(local, base, remote)) {
    if (region.stable) {
      const content = region.bufferContent as string[];
      if (region.buffer === 'o') {
        reachBase(region.bufferStart, region.bufferLength);
        // Anchors come one line at a time: unchanged lines in a row are one region, as
        // diff3 alone would give them.
        const last = regions[regions.length - 1];
        if (last?.kind === 'same') {
          for (const line of content) last.lines.push(line);
        } else {
          const lines = [...content];
          regions.push({ kind: 'same', lines, base: lines, local: lines, remote: lines, localLine: -1, remoteLine: -1 });
        }
      } else {
        const fromLocal = region.buffer === 'a';
        regions.push({
          kind: fromLocal ? 'local' : 'remote',
          lines: content,
          base: [],
          local: fromLocal ? content : [],
          remote: fromLocal ? [] : content,
          localLine: fromLocal ? region.bufferStart : -1,
          remoteLine: fromLocal ? -1 : region.bufferStart,
        });
        automatic += 1;
        insertedSinceBase = true;
      }
      continue;
    }
    reachBase(region.oStart, region.oLength);
    const regionLocal = region.aContent as string[];
    const regionRemote = region.bContent as string[];
    const agreed = sameLines(regionLocal, regionRemote);
    regions.push({
      kind: agreed ? 'both' : 'conflict',
      lines: agreed ? regionLocal : conflictBlock(regionLocal, region.oContent as string[], regionRemote, lineEnd),
      base: region.oContent as string[],
      local: regionLocal,
      remote: regionRemote,
      localLine: region.aStart,
      remoteLine: region.bStart,
    });
    if (agreed) automatic += 1;
    else conflicts += 1;
  }
  reachBase(base.length, 0);
  return { regions, conflicts, automatic };
}

/** Where each line that occurs once in `lines` stands; lines seen twice map to -1. */
function uniquePlaces(lines: string[]): Map<string, number> {
  const places = new Map<string, number>();
  lines.forEach((line, index) => places.set(line, places.has(line) ? -1 : index));
  return places;
}

/**
 * For each BASE line found once in BASE, where it stands in `side` when it occurs there
 * once too; -1 otherwise. Indexed by BASE line, so only BASE needs a map of its lines.
 */
function placesInSide(side: string[], inBase: Map<string, number>, baseLength: number): Int32Array {
  const places = new Int32Array(baseLength).fill(-1);
  const seen = new Uint8Array(baseLength);
  side.forEach((line, index) => {
    const baseIndex = inBase.get(line) ?? -1;
    if (baseIndex < 0) return;
    places[baseIndex] = seen[baseIndex] === 0 ? index : -1;
    seen[baseIndex] = 1;
  });
  return places;
}

/**
 * Anchors: BASE lines found once in each of the three texts, in the same order on all
 * sides (taken greedily, so a moved line is left to diff3). Example: BASE "a x b", LOCAL
 * "a b", REMOTE "a y b" anchor a and b; the stretch between them is merged on its own.
 */
function anchorsOf(local: string[], base: string[], remote: string[]): { base: number; local: number; remote: number }[] {
  const inBase = uniquePlaces(base);
  const inLocal = placesInSide(local, inBase, base.length);
  const inRemote = placesInSide(remote, inBase, base.length);
  const anchors: { base: number; local: number; remote: number }[] = [];
  let lastLocal = -1;
  let lastRemote = -1;
  for (let index = 0; index < base.length; index += 1) {
    const localLine = inLocal[index];
    const remoteLine = inRemote[index];
    if (inBase.get(base[index]) !== index || localLine <= lastLocal || remoteLine <= lastRemote) continue;
    anchors.push({ base: index, local: localLine, remote: remoteLine });
    lastLocal = localLine;
    lastRemote = remoteLine;
  }
  return anchors;
}

/**
 * diff3's regions, computed between anchors. node-diff3's longest common subsequence grows
 * with the square of the lines, so it runs only on the stretches between anchors; an
 * anchor is unchanged on all sides and so a stable region whatever the alignment.
 */
function* regionsBetweenAnchors(local: string[], base: string[], remote: string[]): Generator<IRegion<string>> {
  let baseFrom = 0;
  let localFrom = 0;
  let remoteFrom = 0;
  for (const anchor of [...anchorsOf(local, base, remote), { base: base.length, local: local.length, remote: remote.length }]) {
    if (baseFrom < anchor.base || localFrom < anchor.local || remoteFrom < anchor.remote) {
      for (const region of diff3MergeRegions(local.slice(localFrom, anchor.local), base.slice(baseFrom, anchor.base), remote.slice(remoteFrom, anchor.remote))) {
        if (region.stable) {
          const offset = region.buffer === 'a' ? localFrom : region.buffer === 'b' ? remoteFrom : baseFrom;
          yield { ...region, bufferStart: region.bufferStart + offset };
        } else {
          yield { ...region, aStart: region.aStart + localFrom, oStart: region.oStart + baseFrom, bStart: region.bStart + remoteFrom };
        }
      }
    }
    if (anchor.base === base.length) break;
    yield { stable: true, buffer: 'o', bufferStart: anchor.base, bufferLength: 1, bufferContent: [base[anchor.base]] };
    baseFrom = anchor.base + 1;
    localFrom = anchor.local + 1;
    remoteFrom = anchor.remote + 1;
  }
}

/** The result text of a merge before any decision: automatic regions taken, conflicts as marker blocks. */
export function resultText(merge: ThreeWayMerge): string {
  return merge.regions.map((region) => region.lines.join('')).join('');
}

export type Resolution = 'local' | 'remote' | 'localFirst' | 'remoteFirst';

/** The lines a conflict becomes when resolved one of the four ways. */
export function resolvedLines(region: Pick<MergeRegion, 'local' | 'remote'>, resolution: Resolution): string[] {
  switch (resolution) {
    case 'local':
      return region.local;
    case 'remote':
      return region.remote;
    case 'localFirst':
      return joinBlocks(region.local, region.remote);
    case 'remoteFirst':
      return joinBlocks(region.remote, region.local);
  }
}

/** Two blocks one after the other; the first one's last line gets an end so they do not run together. */
function joinBlocks(first: string[], second: string[]): string[] {
  if (first.length === 0 || second.length === 0) return [...first, ...second];
  const last = first[first.length - 1];
  if (last.endsWith('\n')) return [...first, ...second];
  const lineEnd = second[0].endsWith('\r\n') ? '\r\n' : '\n';
  return [...first.slice(0, -1), last + lineEnd, ...second];
}

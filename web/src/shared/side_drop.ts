// Files dropped onto a compare page from a file manager become its sides, as picked files
// do in the launcher: one file let go over the left or right half of the window replaces
// that side, two files are the two sides. The page then opens on the new pair (after the
// unsaved edits are settled), on the page of the pair's kind, so every page checks and
// opens it on its usual road. Which files were dropped only the host says (file_drop.ts).
import type { DroppedFile } from '../api';
import { acceptFileDrops } from './file_drop';
import { FileSides } from './file_sides';
import { comparePageUrl, kindMismatch, kindOfPath } from './kinds';
import { pathsFromQuery } from './launch';
import type { PageFrame } from './page_frame';
import type { UnsavedGuard } from './unsaved_guard';

export interface SidePair {
  left: string;
  right: string;
}

/**
 * The address to open after `files` were let go at `x` of a window `width` wide, or a
 * reason why there is none. For example a.json dropped at x = 700 of 1000 onto the pair
 * (l.json, r.json) gives "data.html?left=l.json&right=a.json"; a.db dropped there gives the
 * same page, which then says the two kinds cannot be compared.
 */
export function addressAfterDrop(files: DroppedFile[], x: number, width: number, current: SidePair | null, page: string): { address: string } | { reason: string } {
  let left: DroppedFile | string | undefined;
  let right: DroppedFile | string | undefined;
  if (files.length >= 2) {
    [left, right] = files;
  } else if (x < width / 2) {
    [left, right] = [files[0], current?.right];
  } else {
    [left, right] = [current?.left, files[0]];
  }
  if (left === undefined || right === undefined) return { reason: 'Drop two files, or one onto a side of a comparison that has two.' };
  const path = (side: DroppedFile | string) => (typeof side === 'string' ? side : side.path);
  const kind = (side: DroppedFile | string) => (typeof side === 'string' ? kindOfPath(side) : kindOfPath(side.path, side.folder));
  const leftKind = kind(left);
  const rightKind = kind(right);
  // The right side decides, as for launch files, unless only the left one is recognised;
  // two kinds that cannot meet stay on this page, which says so.
  const pairPage = kindMismatch(path(left), path(right)) ? page : rightKind.kind === 'code' ? leftKind.page : rightKind.page;
  return { address: comparePageUrl(pairPage, path(left), path(right)) };
}

/** The pair the page shows: from its address, else the file bridge's session. */
async function currentPair(frame: PageFrame): Promise<SidePair | null> {
  const fromAddress = pathsFromQuery(location.search);
  if (fromAddress) return fromAddress;
  const session = await new FileSides(frame.bridge).session();
  return session ? { left: session.left.path, right: session.right.path } : null;
}

/** Lets the whole of a compare page (`page`, for example "text.html") take dropped files as its sides. */
export function acceptSideDrops(frame: PageFrame, page: string, guard?: UnsavedGuard): void {
  // While files hover, the half under the pointer shows which side one file would replace
  // (theme.css draws it from the attribute).
  document.body.addEventListener('dragover', (event) => {
    document.body.dataset.dropSide = event.clientX < window.innerWidth / 2 ? 'left' : 'right';
  });
  acceptFileDrops(document.body, {
    take: () => frame.api.takeDroppedFiles(),
    onFiles: (files, drop) => {
      void currentPair(frame).then((current) => {
        const next = addressAfterDrop(files, drop.clientX, window.innerWidth, current, page);
        if ('reason' in next) {
          frame.banners.show('info', 'Files dropped', next.reason, { key: 'drop' });
          return;
        }
        const go = () => location.assign(next.address);
        if (guard) void guard.leave('open the dropped files', go);
        else go();
      }, (error) => frame.banners.error('The dropped files could not be taken', error));
    },
    onError: (error) => frame.banners.error('The dropped files could not be taken', error),
  });
}

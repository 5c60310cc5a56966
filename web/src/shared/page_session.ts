// The start of a compare page: its two paths from the address (the launcher) or the launch
// files, for the pages of the engines, or the file bridge's two roots, for the pages that
// read files themselves. When there are none, or they cannot be compared, the page shows
// its empty state and gets null.
import { FileSides, folderAgainstFile, openRoots, type FsSession } from './file_sides';
import { baseName } from './format';
import { comparePageUrl, kindMismatch } from './kinds';
import { resolveLaunchPaths, type LaunchPaths } from './launch';
import { showEmptyPage, type PageFrame } from './page_frame';
import type { UnsavedGuard } from './unsaved_guard';

/**
 * The paths of a page of the engines, or null once `showEmpty` has said why there are none:
 * nothing chosen (`none`), or two files of kinds that cannot be compared.
 */
export async function openLaunchPaths(frame: PageFrame, none: [string, string], showEmpty: (title: string, text: string) => void): Promise<LaunchPaths | null> {
  let paths: LaunchPaths | null = null;
  try {
    paths = await resolveLaunchPaths(frame.api);
  } catch (error) {
    frame.banners.error('Could not read the launch files', error);
  }
  if (!paths) {
    showEmpty(...none);
    return null;
  }
  const mismatch = kindMismatch(paths.left, paths.right);
  if (mismatch) {
    frame.topBar.setSides({ name: baseName(paths.left), path: paths.left, size: paths.leftSize }, { name: baseName(paths.right), path: paths.right, size: paths.rightSize });
    showEmpty('These files are of different kinds', mismatch);
    return null;
  }
  return paths;
}

export interface SessionTexts {
  /** The banner title when the paths could not be opened, then the empty state's title and text. */
  failedBanner: string;
  failed: [string, string];
  /** The title and text when the program has no paths to compare. */
  none: [string, string];
  /** The label of the way back to the launcher. */
  choose?: string;
}

export async function openPageSession(frame: PageFrame, files: FileSides, texts: SessionTexts): Promise<FsSession | null> {
  if (!frame.bridge.connected) return null;
  let session: FsSession | null;
  try {
    session = await openRoots(files, location.search);
  } catch (error) {
    frame.banners.error(texts.failedBanner, error);
    showEmptyPage(frame, ...texts.failed, texts.choose);
    return null;
  }
  if (!session) {
    showEmptyPage(frame, ...texts.none, texts.choose);
    return null;
  }
  const mismatch = session.kind === 'files' ? await folderAgainstFile(files).catch(() => null) : null;
  if (mismatch) {
    showEmptyPage(frame, 'A folder and a file', mismatch, texts.choose);
    return null;
  }
  return session;
}

/**
 * Opens `page` again on the session's two paths the other way round, once the user decided
 * about unsaved edits. The host lets the roots in force swap without a dialog.
 */
export function swapSessionSides(guard: UnsavedGuard, page: string, session: FsSession | null): void {
  if (!session) return;
  void guard.leave('swap the sides', () => location.assign(comparePageUrl(page, session.right.path, session.left.path)));
}

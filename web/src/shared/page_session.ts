// The start of a page that works on the file bridge: its two roots from the address (the
// launcher) or the launch files. When there are none, or they cannot be opened, the page
// shows its empty state and gets null.
import { FileSides, folderAgainstFile, openRoots, type FsSession } from './file_sides';
import { showEmptyPage, type PageFrame } from './page_frame';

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

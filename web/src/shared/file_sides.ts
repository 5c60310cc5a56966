// The page-side client of the file bridge (fs.*), which serves only its two roots: the
// launch paths, or two paths the user picked in this program's dialogs (setCompareRoots
// makes those the roots; the host refuses any other path). Failures reject with CommandError.
import type { Bridge } from '../bridge';
import { CommandError } from '../bridge';
import { decodeBase64Sliced, encodeBase64 } from './base64';
import { yieldToPage } from './yield';

export type Side = 'left' | 'right';

export interface SessionSide {
  name: string;
  path: string;
  size: number;
}

export interface FsSession {
  kind: 'folders' | 'files';
  left: SessionSide;
  right: SessionSide;
}

export interface ReadResult {
  bytes: Uint8Array;
  size: number;
  mtime: number;
}

export class FileSides {
  constructor(private readonly bridge: Bridge) {}

  async session(): Promise<FsSession | null> {
    const reply = await this.bridge.request('fs.session');
    return (reply.session as FsSession | null) ?? null;
  }

  /**
   * Makes the two paths the roots unless they are already: the host accepts only paths
   * that this program's dialogs returned. Resolves to the session in force.
   */
  async ensureRoots(left: string, right: string): Promise<FsSession> {
    const current = await this.session();
    if (current && current.left.path === left && current.right.path === right) return current;
    try {
      await this.bridge.request('setCompareRoots', { left, right });
    } catch (error) {
      if (error instanceof CommandError && error.code === 'ROOTS_REFUSED') {
        throw new CommandError(
          'ROOTS_REFUSED',
          `${error.message} Choose both sides with Browse… in the launcher (typed paths cannot be opened here).`,
          'setCompareRoots',
        );
      }
      throw error;
    }
    const session = await this.session();
    if (!session) throw new CommandError('NO_SESSION', 'The file bridge has no paths to compare.', 'fs.session');
    return session;
  }

  async read(side: Side, path = ''): Promise<ReadResult> {
    const reply = await this.bridge.request('fs.read', { side, path });
    // A large reply arrived in one piece; its decoding is done in slices.
    await yieldToPage();
    return { bytes: await decodeBase64Sliced(String(reply.dataBase64 ?? '')), size: Number(reply.size ?? 0), mtime: Number(reply.mtime ?? 0) };
  }

  async write(side: Side, path: string, bytes: Uint8Array): Promise<{ size: number; mtime: number }> {
    const reply = await this.bridge.request('fs.write', { side, path, dataBase64: encodeBase64(bytes) });
    return { size: Number(reply.size ?? 0), mtime: Number(reply.mtime ?? 0) };
  }

  async list(side: Side, path: string): Promise<ListEntry[]> {
    const reply = await this.bridge.request('fs.list', { side, path });
    return (reply.entries as ListEntry[]) ?? [];
  }

  async stat(side: Side, path: string): Promise<ListEntry | null> {
    const reply = await this.bridge.send('fs.stat', { side, path });
    if (reply.type === 'error') {
      if (reply.code === 'NOT_FOUND') return null;
      throw new CommandError('ERROR', String(reply.message ?? 'fs.stat failed.'), 'fs.stat');
    }
    return reply.entry as ListEntry;
  }

  async mkdir(side: Side, path: string): Promise<void> {
    await this.bridge.request('fs.mkdir', { side, path });
  }

  async remove(side: Side, path: string): Promise<void> {
    await this.bridge.request('fs.delete', { side, path });
  }

  /** A digest of the file's bytes, to find the same contents under another name. */
  async hash(side: Side, path: string): Promise<string> {
    const reply = await this.bridge.request('fs.hash', { side, path });
    return String(reply.hash ?? '');
  }

  async compare(path: string): Promise<{ same: boolean; binary: boolean }> {
    const reply = await this.bridge.request('fs.compare', { path });
    return { same: reply.same === true, binary: reply.binary === true };
  }
}

export interface ListEntry {
  name: string;
  dir: boolean;
  size: number;
  mtime: number;
}

/**
 * The session a compare page works on: the paths in its address (from the launcher) made
 * the roots, or else the roots the program was started with. Null when there are none.
 */
export async function openRoots(files: FileSides, search: string): Promise<FsSession | null> {
  const query = new URLSearchParams(search);
  const left = query.get('left');
  const right = query.get('right');
  if (left && right) return files.ensureRoots(left, right);
  return files.session();
}

/**
 * "The left side is a folder and the right side a file: …" when the session's two roots
 * are one of each, else null. The session reports them as files, as it does two files.
 */
export async function folderAgainstFile(files: FileSides): Promise<string | null> {
  const [left, right] = await Promise.all([files.stat('left', ''), files.stat('right', '')]);
  if (!left || !right || left.dir === right.dir) return null;
  const [folder, file] = left.dir ? ['left', 'right'] : ['right', 'left'];
  return `The ${folder} side is a folder and the ${file} side a file: choose two files or two folders.`;
}

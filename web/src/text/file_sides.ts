// Reading and writing the compared files through the file bridge, which serves only its
// two roots: the launch paths, or two paths the user picked in this program's dialogs
// (setCompareRoots makes those the roots; the host refuses any other path).
import type { Bridge } from '../bridge';
import { CommandError } from '../bridge';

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

export function encodeBase64(bytes: Uint8Array): string {
  let binary = '';
  const step = 0x8000;
  for (let at = 0; at < bytes.length; at += step) binary += String.fromCharCode(...bytes.subarray(at, at + step));
  return btoa(binary);
}

/** Lets the page paint and take input between pieces of long work. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

const kBase64Slice = 4 * 1024 * 1024;

/** Like decodeBase64, in slices with pauses between them, for large files. */
export async function decodeBase64Sliced(text: string): Promise<Uint8Array> {
  if (text.length <= kBase64Slice) return decodeBase64(text);
  const clean = text.replace(/[^A-Za-z0-9+/]/g, '');
  const bytes = new Uint8Array(Math.floor((clean.length * 3) / 4));
  let written = 0;
  for (let at = 0; at < clean.length; at += kBase64Slice) {
    const binary = atob(clean.slice(at, at + kBase64Slice));
    for (let i = 0; i < binary.length; i++) bytes[written + i] = binary.charCodeAt(i);
    written += binary.length;
    await yieldToPage();
  }
  return bytes.subarray(0, written);
}

export function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Binary as the file bridge decides it: a zero byte among the first 8192. */
export function looksBinary(bytes: Uint8Array): boolean {
  return bytes.subarray(0, 8192).includes(0);
}

export interface DecodedText {
  text: string;
  /** A UTF-8 byte-order mark that saving writes back. */
  bom: boolean;
  /** The one line break the text uses, or "mixed" (editing would change some). */
  lineBreak: '\n' | '\r\n' | '\r' | 'mixed';
  /** Bytes that were not UTF-8 (shown as U+FFFD; saving would change them). */
  lossy: boolean;
}

export function lineBreakOf(text: string): DecodedText['lineBreak'] {
  let crlf = 0;
  let lf = 0;
  let cr = 0;
  for (let at = 0; at < text.length; at++) {
    const code = text.charCodeAt(at);
    if (code === 13) {
      if (text.charCodeAt(at + 1) === 10) {
        crlf++;
        at++;
      } else cr++;
    } else if (code === 10) lf++;
  }
  const kinds = (crlf ? 1 : 0) + (lf ? 1 : 0) + (cr ? 1 : 0);
  if (kinds > 1) return 'mixed';
  return crlf ? '\r\n' : cr ? '\r' : '\n';
}

export function decodeText(bytes: Uint8Array): DecodedText {
  const bom = bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  const body = bom ? bytes.subarray(3) : bytes;
  let text: string;
  let lossy = false;
  try {
    text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(body);
  } catch {
    text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(body);
    lossy = true;
  }
  return { text, bom, lineBreak: lineBreakOf(text), lossy };
}

export function encodeText(text: string, bom: boolean): Uint8Array {
  const body = new TextEncoder().encode(text);
  if (!bom) return body;
  const out = new Uint8Array(body.length + 3);
  out.set([0xef, 0xbb, 0xbf]);
  out.set(body, 3);
  return out;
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

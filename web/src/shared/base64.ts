// Base64 as the file bridge carries file contents: bytes to text for fs.write and
// writeSavedFile, text back to bytes for fs.read (in slices for large files, so the page
// keeps painting while a big reply is decoded).
import { yieldToPage } from './yield';

// atob and String.fromCharCode take their input whole; these bounds keep each call small.
const kEncodeChunk = 0x8000;
const kDecodeSlice = 4 * 1024 * 1024;

export function encodeBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let at = 0; at < bytes.length; at += kEncodeChunk) binary += String.fromCharCode(...bytes.subarray(at, at + kEncodeChunk));
  return btoa(binary);
}

export function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Like decodeBase64, in slices with pauses between them, for large files. */
export async function decodeBase64Sliced(text: string): Promise<Uint8Array> {
  if (text.length <= kDecodeSlice) return decodeBase64(text);
  const clean = text.replace(/[^A-Za-z0-9+/]/g, '');
  const bytes = new Uint8Array(Math.floor((clean.length * 3) / 4));
  let written = 0;
  // The slice length is a multiple of 4, so every slice decodes on its own.
  for (let at = 0; at < clean.length; at += kDecodeSlice) {
    const binary = atob(clean.slice(at, at + kDecodeSlice));
    for (let i = 0; i < binary.length; i++) bytes[written + i] = binary.charCodeAt(i);
    written += binary.length;
    await yieldToPage();
  }
  return bytes.subarray(0, written);
}

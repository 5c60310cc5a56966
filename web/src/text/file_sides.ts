// The bytes of a compared file as editable text and back: binary detection as the file
// bridge does it, UTF-8 with its byte-order mark, and the one line break a text uses.
export type { ListEntry, Side } from '../shared/file_sides';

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


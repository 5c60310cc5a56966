// The merge page's one state object: the three inputs and the output named by the host, the
// three-way merge of their texts, the result editor and what was last saved. Panels read
// it and act through it; only it talks to the host about the merge.
import type { Bridge } from '../bridge';
import { decodeBase64, encodeBase64 } from '../shared/base64';
import type { Text } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { openConflicts } from './conflict_field';
import { mergeThreeWay, type ThreeWayMerge } from './three_way';

export interface MergeInput {
  path: string;
  name: string;
  dataBase64?: string;
  error?: string;
}

export interface MergeFiles {
  base: MergeInput | null;
  local: MergeInput | null;
  remote: MergeInput | null;
  output: { path: string; name: string; error?: string } | null;
}

export type MergeStart =
  | { kind: 'none' }
  | { kind: 'refused'; reasons: string[] }
  | { kind: 'ready'; texts: { base: string; local: string; remote: string }; merge: ThreeWayMerge; files: MergeFiles };

const kInputs = ['base', 'local', 'remote'] as const;
const kInputNames = { base: 'BASE', local: 'LOCAL', remote: 'REMOTE' } as const;

/** Decoded as UTF-8 with a byte-order mark kept, so a saved result keeps it too. */
function textOf(input: MergeInput): string {
  return new TextDecoder('utf-8', { ignoreBOM: true }).decode(decodeBase64(input.dataBase64 ?? ''));
}

/** What the host's reply allows: nothing to merge, the reasons it cannot be, or the merge. */
export function startOf(files: MergeFiles): MergeStart {
  if (!files.base && !files.local && !files.remote) return { kind: 'none' };
  const reasons: string[] = [];
  for (const name of kInputs) {
    const input = files[name];
    if (!input || input.error) reasons.push(`${kInputNames[name]} ${input?.path ?? ''}: ${input?.error ?? 'No file was given.'}`);
  }
  if (reasons.length > 0) return { kind: 'refused', reasons };
  const texts = { base: textOf(files.base!), local: textOf(files.local!), remote: textOf(files.remote!) };
  return { kind: 'ready', texts, merge: mergeThreeWay(texts.base, texts.local, texts.remote), files };
}

export class MergeState {
  result: EditorView | null = null;
  /** The conflict shown as current (index into the conflict field), or -1. */
  current = -1;
  files: MergeFiles | null = null;
  private savedDoc: Text | null = null;
  // Stepping changes the selection, not the text: the comparison with the saved text is
  // made once per text, not on every update of the status.
  private lastChecked: { doc: Text; unsaved: boolean } | null = null;

  constructor(private readonly bridge: Bridge) {}

  async load(): Promise<MergeStart> {
    const reply = await this.bridge.request('getMergeFiles');
    // Read by the benchmark, with 'merge-computed' and 'merge-ready' (pages/merge.ts).
    performance.mark('merge-files-read');
    this.files = reply as unknown as MergeFiles;
    return startOf(this.files);
  }

  openConflicts(): number {
    return this.result ? openConflicts(this.result.state) : 0;
  }

  /** True until the text now in the result was saved. */
  unsaved(): boolean {
    if (!this.result) return false;
    const { doc } = this.result.state;
    if (this.lastChecked?.doc !== doc) this.lastChecked = { doc, unsaved: this.savedDoc === null || !doc.eq(this.savedDoc) };
    return this.lastChecked.unsaved;
  }

  /** Writes the result to MERGED; rejects with the host's reason (the window keeps the text). */
  async save(): Promise<void> {
    if (!this.result) return;
    const { doc } = this.result.state;
    await this.bridge.request('writeMergeResult', { dataBase64: encodeBase64(new TextEncoder().encode(doc.toString())), conflictsLeft: this.openConflicts() });
    this.savedDoc = doc;
    this.lastChecked = null;
  }
}

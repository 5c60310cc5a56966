// The colours of the changes in the code and text views, in the palette every page uses:
// lines of a change present on both sides in amber, lines only on the left in red, lines
// only on the right in green. The merge view marks every changed line alike; this marks
// each line by its chunk's kind.
import { getChunks } from '@codemirror/merge';
import { RangeSetBuilder } from '@codemirror/state';
import { Decoration, type DecorationSet, type EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

const kinds = {
  changed: Decoration.line({ class: 'zt-changed-line' }),
  removed: Decoration.line({ class: 'zt-removed-line' }),
  added: Decoration.line({ class: 'zt-added-line' }),
};

function decorate(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const found = getChunks(view.state);
  if (!found || !found.side) return builder.finish();
  const onA = found.side === 'a';
  const doc = view.state.doc;
  for (const chunk of found.chunks) {
    const [from, to, otherEmpty] = onA ? [chunk.fromA, chunk.toA, chunk.fromB === chunk.toB] : [chunk.fromB, chunk.toB, chunk.fromA === chunk.toA];
    if (from >= to || from >= doc.length + 1) continue;
    const look = otherEmpty ? (onA ? kinds.removed : kinds.added) : kinds.changed;
    // `to` is one past the chunk's last line break; its last line ends just before it.
    for (let line = doc.lineAt(from); ; line = doc.line(line.number + 1)) {
      builder.add(line.from, line.from, look);
      if (line.to + 1 >= to || line.number === doc.lines) break;
    }
  }
  return builder.finish();
}

export const chunkColours = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = decorate(view);
    }
    update(update: ViewUpdate): void {
      // The chunks change with the document and with the other side's edits (a state effect).
      if (update.docChanged || update.transactions.length) this.decorations = decorate(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

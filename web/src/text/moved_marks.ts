// The marks of moved blocks in one editor of the merge view: the block's lines in the move
// colour, and on its first line a link naming where the block went (or came from); the
// link calls back so that the merge editor can bring the other place into view. The
// merge editor sets the blocks anew whenever the chunks change.
import { RangeSetBuilder, StateEffect, StateField, type Text } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, WidgetType } from '@codemirror/view';

export interface MovedMark {
  /** Lines [from, to) of this side, 0-based. */
  from: number;
  to: number;
  /** The first line of the other place, 0-based. */
  otherLine: number;
  move: number;
}

export interface MovedMarks {
  side: 'left' | 'right';
  marks: MovedMark[];
  current: number;
  follow: (move: number) => void;
}

export const setMovedMarks = StateEffect.define<MovedMarks>();

class MoveLink extends WidgetType {
  constructor(private readonly label: string, private readonly move: number, private readonly follow: (move: number) => void) {
    super();
  }

  override eq(other: MoveLink): boolean {
    return other.label === this.label && other.move === this.move;
  }

  toDOM(): HTMLElement {
    const link = document.createElement('button');
    link.type = 'button';
    link.className = 'zt-move-link';
    link.textContent = this.label;
    link.title = 'Show the other place of this moved block';
    link.dataset.move = String(this.move);
    link.addEventListener('mousedown', (event) => event.preventDefault());
    link.addEventListener('click', (event) => {
      event.preventDefault();
      this.follow(this.move);
    });
    return link;
  }

  override ignoreEvent(): boolean {
    return true;
  }
}

const movedLine = Decoration.line({ class: 'zt-moved-line' });
const currentMovedLine = Decoration.line({ class: 'zt-moved-line zt-current-move' });

function build(doc: Text, value: MovedMarks): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const sorted = [...value.marks].sort((left, right) => left.from - right.from);
  for (const mark of sorted) {
    if (mark.to > doc.lines) continue;
    const look = mark.move === value.current ? currentMovedLine : movedLine;
    const label = value.side === 'left' ? `⇄ moved to line ${mark.otherLine + 1}` : `⇄ moved from line ${mark.otherLine + 1}`;
    for (let line = mark.from; line < mark.to; line++) {
      const at = doc.line(line + 1);
      builder.add(at.from, at.from, look);
      if (line === mark.from) builder.add(at.to, at.to, Decoration.widget({ widget: new MoveLink(label, mark.move, value.follow), side: 1 }));
    }
  }
  return builder.finish();
}

export const movedMarks = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(marks, transaction) {
    let next = marks.map(transaction.changes);
    for (const effect of transaction.effects) if (effect.is(setMovedMarks)) next = build(transaction.state.doc, effect.value);
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

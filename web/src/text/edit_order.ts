// The order in which the two editors of a comparison were changed, so that undo and redo
// walk back and forth through both in that order, whichever editor has the focus (a copy
// made with the keyboard changes the editor the cursor is not in). CodeMirror keeps the
// edits in each editor's history; this keeps only which side each history event is on,
// found from the side's undo depth (typing that joins the last event does not deepen it).
export type EditSide = 'left' | 'right';

export class EditOrder {
  private events: EditSide[] = [];
  private undone: EditSide[] = [];
  private readonly depths: Record<EditSide, number> = { left: 0, right: 0 };

  /** An edit other than undo or redo; `depth` is the side's undo depth after it. */
  edited(side: EditSide, depth: number): void {
    for (let event = this.depths[side]; event < depth; event++) this.events.push(side);
    this.depths[side] = depth;
    // A new edit ends the way forward, as an editor's own history does.
    this.undone = [];
  }

  /** The side the next undo acts on, or null when nothing can be undone. */
  undoSide(): EditSide | null {
    return this.events[this.events.length - 1] ?? null;
  }

  undid(side: EditSide, depth: number): void {
    this.move(this.events, this.undone, side, depth);
  }

  redoSide(): EditSide | null {
    return this.undone[this.undone.length - 1] ?? null;
  }

  redid(side: EditSide, depth: number): void {
    this.move(this.undone, this.events, side, depth);
  }

  clear(): void {
    this.events = [];
    this.undone = [];
    this.depths.left = this.depths.right = 0;
  }

  private move(from: EditSide[], to: EditSide[], side: EditSide, depth: number): void {
    if (from[from.length - 1] !== side) return;
    to.push(from.pop()!);
    this.depths[side] = depth;
  }
}

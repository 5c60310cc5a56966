import { describe, expect, it } from 'vitest';
import { EditOrder, type EditSide } from '../src/text/edit_order';

// Each step: "L3" an edit on the left leaving undo depth 3, "u" an undo, "r" a redo; the
// expected text lists the side each undo or redo acted on ("-" when there was nothing).
function replay(steps: string): string {
  const order = new EditOrder();
  const depth: Record<EditSide, number> = { left: 0, right: 0 };
  const acted: string[] = [];
  for (const step of steps.split(' ')) {
    if (step === 'u' || step === 'r') {
      const side = step === 'u' ? order.undoSide() : order.redoSide();
      acted.push(side ? side[0].toUpperCase() : '-');
      if (!side) continue;
      depth[side] += step === 'u' ? -1 : 1;
      if (step === 'u') order.undid(side, depth[side]);
      else order.redid(side, depth[side]);
    } else {
      const side: EditSide = step[0] === 'L' ? 'left' : 'right';
      depth[side] = Number(step.slice(1));
      order.edited(side, depth[side]);
    }
  }
  return acted.join(' ');
}

describe('EditOrder', () => {
  const cases: [string, string, string][] = [
    ['a copy to the right is undone there whatever has the focus', 'R1 u u', 'R -'],
    ['edits on both sides are undone newest first, then redone oldest first', 'L1 R1 L2 u u u u r r r r', 'L R L - L R L -'],
    ['typing joined into one history event is one undo', 'L1 L1 L1 R1 u u u', 'R L -'],
    ['a new edit after undo ends the way forward', 'L1 R1 u L2 r u u u', 'R - L L -'],
    ['redo after a partial undo comes back on the same side', 'L1 L2 R1 u u r r', 'R L L R'],
  ];
  for (const [name, steps, expected] of cases) {
    it(name, () => expect(replay(steps)).toBe(expected));
  }
});

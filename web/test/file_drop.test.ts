import { describe, expect, it } from 'vitest';
import type { DroppedFile } from '../src/api';
import { acceptFileDrops } from '../src/shared/file_drop';

// A stand-in element: the events the drop piece listens to and the class it sets.
function fakeTarget() {
  const classes = new Set<string>();
  const target = Object.assign(new EventTarget(), {
    classList: { add: (name: string) => classes.add(name), remove: (name: string) => classes.delete(name) },
  });
  return { element: target as unknown as HTMLElement, classes };
}

function dragEvent(type: string, types: string[]): Event {
  const event = new Event(type, { cancelable: true, bubbles: true });
  Object.defineProperty(event, 'dataTransfer', { value: { types, dropEffect: 'none' } });
  return event;
}

const file: DroppedFile = { path: '/home/u/a.db', name: 'a.db', size: 3, folder: false };

describe('acceptFileDrops', () => {
  const cases: { name: string; types: string[]; answer: DroppedFile[]; taken: boolean; delivered: DroppedFile[][] }[] = [
    { name: 'files from a file manager', types: ['text/uri-list', 'Files'], answer: [file], taken: true, delivered: [[file]] },
    { name: 'a drop the host saw nothing of', types: ['Files'], answer: [], taken: true, delivered: [] },
    { name: 'dragged text', types: ['text/plain'], answer: [file], taken: false, delivered: [] },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const { element, classes } = fakeTarget();
      let asked = 0;
      const delivered: DroppedFile[][] = [];
      acceptFileDrops(element, {
        take: async () => { asked += 1; return c.answer; },
        onFiles: (files) => delivered.push(files),
        onError: (error) => { throw error; },
      });
      const over = dragEvent('dragover', c.types);
      element.dispatchEvent(over);
      expect(over.defaultPrevented).toBe(c.taken);  // the view must not open the file itself
      expect(classes.has('drop-target')).toBe(c.taken);
      const drop = dragEvent('drop', c.types);
      element.dispatchEvent(drop);
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(drop.defaultPrevented).toBe(c.taken);
      expect(asked).toBe(c.taken ? 1 : 0);
      expect(delivered).toEqual(c.delivered);
      expect(classes.has('drop-target')).toBe(false);
    });
  }
});

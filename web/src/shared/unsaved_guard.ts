// Leaving a page that holds unsaved edits, by closing the window or by a link inside it
// (the brand, the launcher), asks first in the page's own dialog, which names the unsaved
// sides and offers Save, Don't save and Cancel. For the window's close button the host
// dispatches a cancelable "zentrel-close" event on the window: cancelling it keeps the window
// open, and the page closes it with "closeWindow" once the user has decided to leave.
import type { Bridge } from '../bridge';
import { chooseDialog } from './confirm';
import { h } from './dom';

export type UnsavedSide = 'left' | 'right';

export interface UnsavedSource {
  /** The sides with unsaved edits now. */
  unsavedSides(): UnsavedSide[];
  /** Saves the side without asking again; resolves false when it was not saved (the page said why). */
  save(side: UnsavedSide): Promise<boolean>;
}

type Answer = 'cancel' | 'discard' | 'save';

export class UnsavedGuard {
  /** Set once the user chose to leave: nothing asks again while the page goes. */
  private leaving = false;
  private asking = false;

  constructor(private readonly bridge: Bridge, private readonly source: UnsavedSource) {
    window.addEventListener('beforeunload', (event) => {
      if (this.leaving || this.source.unsavedSides().length === 0) return;
      event.preventDefault();
      event.returnValue = '';
    });
    window.addEventListener('zentrel-close', (event) => {
      if (this.leaving || this.source.unsavedSides().length === 0) return;
      event.preventDefault();
      void this.leave('close the window', () => void this.bridge.send('closeWindow'));
    });
    // Links inside the window leave the page; they ask before, not after.
    document.addEventListener(
      'click',
      (event) => {
        const link = event.target instanceof Element ? event.target.closest<HTMLAnchorElement>('a[href]') : null;
        if (!link || link.target || this.leaving || this.source.unsavedSides().length === 0) return;
        event.preventDefault();
        void this.leave('leave this comparison', () => location.assign(link.href));
      },
      true,
    );
  }

  /** Asks what to do with the unsaved sides and saves them if so chosen; true when the user may go on. */
  async decide(what: string): Promise<boolean> {
    if (this.asking) return false;
    const sides = this.source.unsavedSides();
    if (sides.length === 0) return true;
    this.asking = true;
    const answer = await this.ask(what, sides).finally(() => (this.asking = false));
    if (answer === 'cancel') return false;
    if (answer === 'save') {
      for (const side of sides) if (!(await this.source.save(side))) return false;
    }
    return true;
  }

  /** Leaves the page by `go` once the user decided; resolves true when the page is leaving. */
  async leave(what: string, go: () => void): Promise<boolean> {
    if (!(await this.decide(what))) return false;
    this.leaving = true;
    go();
    return true;
  }

  private ask(what: string, sides: UnsavedSide[]): Promise<Answer> {
    const named = sides.length === 2 ? 'The left and the right side have' : `The ${sides[0]} side has`;
    return chooseDialog<Answer>(
      'Save the changes?',
      [h('p', null, `${named} unsaved changes. Save ${sides.length === 2 ? 'them' : 'it'} before you ${what}?`)],
      [
        { value: 'cancel', label: 'Cancel', id: 'leave-cancel' },
        { value: 'discard', label: "Don't save", id: 'leave-discard', look: 'danger' },
        { value: 'save', label: sides.length === 2 ? 'Save both' : `Save ${sides[0]}`, id: 'leave-save', look: 'primary' },
      ],
    );
  }
}

// A progress strip under the tool row: determinate when the engine reports how far it
// is, indeterminate otherwise, with elapsed time, and a Cancel button (Escape) when the
// work can be stopped.
import { h, replaceChildren } from './dom';
import { formatMs } from './format';

export class ProgressStrip {
  readonly element: HTMLElement;
  private readonly label: HTMLElement;
  private readonly fill: HTMLElement;
  private readonly elapsed: HTMLElement;
  private readonly cancelButton: HTMLButtonElement;
  private started = 0;
  private timer: number | undefined;
  private onCancel: (() => void) | null = null;

  constructor() {
    this.label = h('span', { className: 'progress-label' });
    this.fill = h('div', { className: 'progress-fill' });
    this.elapsed = h('span', { className: 'muted mono' });
    this.cancelButton = h('button', { type: 'button', id: 'progress-cancel', title: 'Stop this command (Escape)', hidden: true }, 'Cancel');
    this.cancelButton.addEventListener('click', () => this.cancel());
    this.element = h(
      'div',
      { className: 'progress indeterminate', hidden: true, role: 'progressbar', 'aria-valuemin': 0, 'aria-valuemax': 100 },
      this.label,
      h('div', { className: 'progress-track' }, this.fill),
      this.elapsed,
      this.cancelButton,
    );
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || !this.onCancel || document.querySelector('dialog[open]')) return;
      event.preventDefault();
      this.cancel();
    });
  }

  /** With `onCancel`, the strip offers a Cancel button and Escape until done(). */
  start(label: string, onCancel?: () => void): void {
    this.onCancel = onCancel ?? null;
    this.cancelButton.hidden = !onCancel;
    this.cancelButton.disabled = false;
    this.started = performance.now();
    this.element.hidden = false;
    this.element.classList.add('indeterminate');
    this.element.removeAttribute('aria-valuenow');
    this.fill.style.width = '';
    replaceChildren(this.label, label);
    this.tick();
    window.clearInterval(this.timer);
    this.timer = window.setInterval(() => this.tick(), 250);
  }

  /** fraction in 0..1, or null to stay indeterminate. */
  update(fraction: number | null, label?: string): void {
    if (label !== undefined) replaceChildren(this.label, label);
    if (fraction === null || !Number.isFinite(fraction)) return;
    const percent = Math.max(0, Math.min(100, fraction * 100));
    this.element.classList.remove('indeterminate');
    this.element.setAttribute('aria-valuenow', String(Math.round(percent)));
    this.fill.style.width = `${percent}%`;
  }

  /** Hides the strip; returns the elapsed milliseconds. */
  done(): number {
    this.onCancel = null;
    this.cancelButton.hidden = true;
    window.clearInterval(this.timer);
    this.element.hidden = true;
    return performance.now() - this.started;
  }

  private cancel(): void {
    const onCancel = this.onCancel;
    if (!onCancel) return;
    this.onCancel = null;
    this.cancelButton.disabled = true;
    replaceChildren(this.label, 'Cancelling…');
    onCancel();
  }

  private tick(): void {
    this.elapsed.textContent = formatMs(performance.now() - this.started);
  }
}

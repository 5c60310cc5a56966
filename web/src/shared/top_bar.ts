// The top bar every page shares: the brand (back to the launcher), the two sides with
// name, size and kind (full path on hover, copyable), an optional swap button and a
// slot for page actions.
import { h, replaceChildren } from './dom';
import { formatBytes } from './format';
import { middleCut } from './middle_cut';

export interface SideView {
  name: string;
  path: string;
  size?: number | null;
  kind?: string;
  dirty?: boolean;
}

export interface TopBarOptions {
  onSwap?: () => void;
  swapTitle?: string;
}

async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    // Clipboard access can be refused in an embedded view; fall back to a selection copy.
    const area = h('textarea', { style: 'position:fixed;opacity:0' });
    area.value = text;
    document.body.appendChild(area);
    area.select();
    const copied = document.execCommand('copy');
    area.remove();
    return copied;
  }
}

/** Two overlapping sheets, drawn so that no icon font is needed. */
function copyIcon(): SVGSVGElement {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('width', '14');
  svg.setAttribute('height', '14');
  svg.setAttribute('aria-hidden', 'true');
  for (const [x, y] of [[5, 1], [1, 5]]) {
    const rect = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
    rect.setAttribute('x', String(x));
    rect.setAttribute('y', String(y));
    rect.setAttribute('width', '10');
    rect.setAttribute('height', '10');
    rect.setAttribute('rx', '2');
    rect.setAttribute('fill', x === 1 ? 'var(--surface-2)' : 'none');
    rect.setAttribute('stroke', 'currentColor');
    rect.setAttribute('stroke-width', '1.4');
    svg.appendChild(rect);
  }
  return svg;
}

export class TopBar {
  readonly element: HTMLElement;
  private readonly leftCard: HTMLElement;
  private readonly rightCard: HTMLElement;
  readonly swapButton: HTMLButtonElement;
  readonly actions: HTMLElement;

  constructor(options: TopBarOptions = {}) {
    this.leftCard = h('div', { className: 'side-card left', 'data-side': 'left' });
    this.rightCard = h('div', { className: 'side-card right', 'data-side': 'right' });
    this.swapButton = h(
      'button',
      { type: 'button', className: 'icon', id: 'swap', title: options.swapTitle ?? 'Swap sides', 'aria-label': 'Swap sides' },
      '⇄',
    );
    if (options.onSwap) this.swapButton.addEventListener('click', options.onSwap);
    else this.swapButton.hidden = true;
    this.actions = h('div', { className: 'top-actions' });
    this.element = h(
      'header',
      { className: 'top-bar' },
      h('div', { className: 'brand' }, h('a', { href: 'index.html', title: 'Back to the launcher' }, h('span', { className: 'brand-mark' }), ' Zentrel')),
      // One row for the sides, so a hidden swap button takes neither a column nor a gap and
      // the two cards always share the width evenly.
      h('div', { className: 'top-sides' }, this.leftCard, this.swapButton, this.rightCard),
      this.actions,
    );
    this.setSides(null, null);
  }

  setSides(left: SideView | null, right: SideView | null): void {
    this.fill(this.leftCard, 'Left', left);
    this.fill(this.rightCard, 'Right', right);
  }

  private fill(card: HTMLElement, tag: string, side: SideView | null): void {
    if (!side) {
      replaceChildren(card, h('span', { className: 'side-tag' }, tag), h('span', { className: 'muted' }, 'nothing chosen'));
      return;
    }
    const meta = [side.kind, side.size !== undefined && side.size !== null ? formatBytes(side.size) : null].filter(Boolean).join(' · ');
    const copy = h('button', { type: 'button', className: 'ghost icon copy-path', title: `Copy path: ${side.path}`, 'aria-label': `Copy the ${tag.toLowerCase()} path` }, copyIcon());
    copy.addEventListener('click', async () => {
      const done = await copyText(side.path);
      copy.replaceChildren(done ? '✓' : '✕');
      setTimeout(() => copy.replaceChildren(copyIcon()), 1200);
    });
    replaceChildren(
      card,
      h('span', { className: 'side-tag' }, tag),
      middleCut(side.name || side.path, { className: 'side-name', title: side.path, 'data-role': 'name' }),
      side.dirty ? h('span', { className: 'side-dirty', title: 'Unsaved changes' }, '● unsaved') : null,
      meta ? h('span', { className: 'side-meta' }, meta) : null,
      h('span', { className: 'side-actions' }, copy),
    );
  }
}

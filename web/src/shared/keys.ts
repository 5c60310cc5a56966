// Keyboard shortcuts of a page, written as "Ctrl+Shift+Z", "Alt+ArrowDown" or "F7". The
// same text gives the tooltip, so the keys shown are the keys that work.

export type ShortcutHandler = (event: KeyboardEvent) => void;

interface Binding {
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  key: string;
  handler: ShortcutHandler;
  inInputs: boolean;
}

function parse(spec: string): Omit<Binding, 'handler' | 'inInputs'> {
  const parts = spec.split('+');
  const key = parts.pop()!.toLowerCase();
  const modifiers = new Set(parts.map((part) => part.toLowerCase()));
  return { ctrl: modifiers.has('ctrl'), shift: modifiers.has('shift'), alt: modifiers.has('alt'), key };
}

/** True when the key event matches the binding text (Ctrl also matches the Command key). */
export function matches(spec: string, event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>): boolean {
  const binding = parse(spec);
  return (
    event.key.toLowerCase() === binding.key &&
    (event.ctrlKey || event.metaKey) === binding.ctrl &&
    event.shiftKey === binding.shift &&
    event.altKey === binding.alt
  );
}

/** "Next difference (F7, Alt+Down)" */
export function withKeys(label: string, specs: string[]): string {
  const shown = specs.map((spec) => spec.replace('ArrowDown', 'Down').replace('ArrowUp', 'Up').replace('ArrowLeft', 'Left').replace('ArrowRight', 'Right'));
  return shown.length ? `${label} (${shown.join(', ')})` : label;
}

function isTextInput(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.tagName === 'SELECT';
}

export class Shortcuts {
  private readonly bindings: (Binding & { spec: string })[] = [];

  constructor(target: Document | HTMLElement = document) {
    target.addEventListener('keydown', (event) => this.handle(event as KeyboardEvent));
  }

  /** Binds each spec; with inInputs the keys work while typing in a field too. */
  add(specs: string[], handler: ShortcutHandler, inInputs = false): void {
    for (const spec of specs) this.bindings.push({ ...parse(spec), handler, inInputs, spec });
  }

  private handle(event: KeyboardEvent): void {
    if (document.querySelector('dialog[open]')) return;
    const typing = isTextInput(event.target);
    for (const binding of this.bindings) {
      if (typing && !binding.inInputs) continue;
      if (!matches(binding.spec, event)) continue;
      event.preventDefault();
      binding.handler(event);
      return;
    }
  }
}

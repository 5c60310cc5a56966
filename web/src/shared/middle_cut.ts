// Names cut in the middle when they do not fit, so that "shop_v1_2024_final.db" and
// "shop_v2_2024_final.db" stay told apart ("shop_v1_20…final.db"): the head shrinks
// with an ellipsis, the tail (the end of the name and its extension) always shows.
import { h } from './dom';

// The tail keeps the extension and a few letters before it.
const kTailLength = 10;

export function middleCut(text: string, attributes: Record<string, string | null> = {}): HTMLElement {
  const tailLength = Math.min(kTailLength, Math.floor(text.length / 2));
  const head = text.slice(0, text.length - tailLength);
  const tail = text.slice(text.length - tailLength);
  return h('span', { ...attributes, className: `middle-cut ${attributes.className ?? ''}`.trim() }, h('span', { className: 'head' }, head), h('span', { className: 'tail' }, tail));
}

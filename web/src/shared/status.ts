// The status words of every engine, with the symbol and label that go with each colour,
// so that colour is never the only signal.

export interface StatusLook {
  symbol: string;
  label: string;
  className: string;
  description: string;
}

const looks: Record<string, StatusLook> = {
  same: { symbol: '=', label: 'same', className: 'st-same', description: 'equal on both sides' },
  changed: { symbol: '≠', label: 'changed', className: 'st-changed', description: 'on both sides, differs' },
  different: { symbol: '≠', label: 'different', className: 'st-different', description: 'on both sides, differs' },
  leftOnly: { symbol: '−', label: 'left only', className: 'st-leftOnly', description: 'only on the left (removed)' },
  rightOnly: { symbol: '+', label: 'right only', className: 'st-rightOnly', description: 'only on the right (added)' },
  renamed: { symbol: '↷', label: 'renamed', className: 'st-type', description: 'the same contents under another name or in another folder' },
  // A text block deleted in one place and inserted unchanged in another; its links wear the same symbol.
  moved: { symbol: '⇄', label: 'moved', className: 'st-moved', description: 'a block of lines moved to another place' },
  type: { symbol: '⇄', label: 'type', className: 'st-type', description: 'the value changed kind' },
  unavailable: { symbol: '⊘', label: 'unavailable', className: 'st-unavailable', description: 'cannot be compared' },
};

export function statusLook(status: string): StatusLook {
  return looks[status] ?? { symbol: '?', label: status, className: 'st-unavailable', description: status };
}

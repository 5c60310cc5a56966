// The ignore rules panel under the tool row: blank lines, comments of the file's language,
// and lines matching regular expressions (one a line). The boxes apply at once, the
// expressions with Apply (or Ctrl+Enter); a bad expression is named in the panel and the
// rules in force stay as they were.
import { toolButton } from '../shared/controls';
import { h } from '../shared/dom';
import type { CommentTokens, IgnoreRules } from './ignore_rules';

export interface RulesPanel {
  /** The Rules… button for the tool row. */
  button: HTMLButtonElement;
  element: HTMLElement;
}

function tokensInWords(tokens: CommentTokens | null): string {
  if (!tokens) return 'none known for this file';
  return [tokens.line, tokens.block ? `${tokens.block.open} ${tokens.block.close}` : ''].filter(Boolean).join(', ');
}

/** apply resolves to an error text when the rules were refused, else null. */
export function rulesPanel(initial: IgnoreRules, comments: CommentTokens | null, apply: (rules: IgnoreRules) => Promise<string | null>): RulesPanel {
  const blank = h('input', { type: 'checkbox', id: 'rule-blank-lines', checked: initial.blankLines });
  const comment = h('input', { type: 'checkbox', id: 'rule-comments', checked: initial.comments && comments !== null, disabled: comments === null });
  const patterns = h('textarea', {
    id: 'rule-patterns',
    rows: 3,
    spellcheck: 'false',
    placeholder: 'One regular expression a line, for example ^// Generated on .*$',
    'aria-label': 'Ignore lines matching these regular expressions',
  });
  patterns.value = initial.patterns.join('\n');
  const error = h('p', { className: 'rules-error', id: 'rules-error', role: 'alert', hidden: true });
  const current = (): IgnoreRules => ({ blankLines: blank.checked, comments: comment.checked, patterns: patterns.value.split('\n').filter((line) => line.trim() !== '') });
  const run = async () => {
    const refused = await apply(current());
    error.hidden = refused === null;
    error.textContent = refused ?? '';
  };
  blank.addEventListener('change', () => void run());
  comment.addEventListener('change', () => void run());
  patterns.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.ctrlKey) {
      event.preventDefault();
      void run();
    }
  });
  const element = h(
    'div',
    { className: 'rules-panel', id: 'rules-panel', hidden: true },
    h('div', { className: 'rules-boxes' },
      h('label', { className: 'check', title: 'Empty lines and lines of white space only are left out of the comparison' }, blank, 'Blank lines'),
      h('label', { className: 'check', title: 'Comments are left out of the comparison, and lines holding nothing else' }, comment, `Comments (${tokensInWords(comments)})`),
    ),
    h('label', { className: 'rules-patterns' }, h('span', null, 'Lines matching'), patterns),
    h('div', { className: 'rules-actions' }, toolButton('apply-rules', 'Apply', 'Compare again with these rules (Ctrl+Enter)', () => void run(), 'primary')),
    error,
  );
  const button = toolButton('rules', 'Rules…', 'Ignore blank lines, comments or lines matching a regular expression', () => {
    element.hidden = !element.hidden;
    button.setAttribute('aria-expanded', String(!element.hidden));
    if (!element.hidden) patterns.focus();
  });
  button.setAttribute('aria-expanded', 'false');
  return { button, element };
}

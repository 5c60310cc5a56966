import { describe, expect, it } from 'vitest';
import { applyRules, checkRules, noRules, rulesSummary, type CommentTokens, type IgnoreRules } from '../src/text/ignore_rules';
import { diffTexts, diffWithRules, noIgnoring, runNow, splitLines } from '../src/text/line_diff';
import { hiddenChanges } from '../src/text/hidden_changes';
import { hunksToChanges } from '../src/text/merge_editor';
import { loadTextSettings, saveTextSettings } from '../src/text/text_settings';

const cLike: CommentTokens = { line: '//', block: { open: '/*', close: '*/' } };
const python: CommentTokens = { line: '#' };

function active(rules: Partial<IgnoreRules>, tokens: CommentTokens | null = cLike) {
  const checked = checkRules({ ...noRules, ...rules }, tokens);
  if (!checked.ok) throw new Error(checked.error);
  return checked.rules;
}

describe('checkRules', () => {
  it('names a bad regular expression instead of throwing', () => {
    const checked = checkRules({ ...noRules, patterns: ['^version ', '[0-9'] }, null);
    expect(checked.ok).toBe(false);
    if (!checked.ok) expect(checked.error).toMatch(/^"\[0-9" is not a valid regular expression: .+\.$/);
  });

  it.each<[string, Partial<IgnoreRules>, CommentTokens | null, string[]]>([
    ['nothing on', {}, cLike, []],
    ['empty expressions are left out', { patterns: ['', '  '] }, cLike, []],
    ['every kind', { blankLines: true, patterns: ['^#'], comments: true }, cLike, ['blank lines', 'lines matching ^#', 'comments']],
    ['comments of a language without any do not count', { comments: true }, null, []],
  ])('%s', (_name, rules, tokens, names) => {
    const checked = active(rules, tokens);
    expect([checked.names, checked.count]).toEqual([names, names.length]);
  });
});

describe('applyRules', () => {
  // Each line: the text it is compared by, or null when it is skipped.
  const seen = (lines: string[], rules: Partial<IgnoreRules>, tokens: CommentTokens = cLike) => {
    const ruled = applyRules(active(rules, tokens), (line) => lines[line], lines.length);
    return lines.map((line, index) => (ruled.hidden[index] ? null : ruled.texts?.[index] ?? line));
  };

  it.each<[string, string[], Partial<IgnoreRules>, CommentTokens, (string | null)[]]>([
    ['blank and white-space lines', ['a', '', '  \t', 'b'], { blankLines: true }, cLike, ['a', null, null, 'b']],
    ['a version stamp', ['// version 1.2.3', 'code'], { patterns: ['version \\d+\\.\\d+'] }, cLike, [null, 'code']],
    ['a trailing line comment', ['a = 1; // one'], { comments: true }, cLike, ['a = 1;']],
    ['a comment-only line goes, a blank one stays', ['// note', '', 'b'], { comments: true }, cLike, [null, '', 'b']],
    ['a block comment over lines', ['x /* start', 'inside', 'end */ y', 'z'], { comments: true }, cLike, ['x', null, ' y', 'z']],
    ['comment marks inside strings are text', ['url = "http://host" // link'], { comments: true }, cLike, ['url = "http://host"']],
    ['an escaped quote does not end the string', ['s = "a\\"//b" // c'], { comments: true }, cLike, ['s = "a\\"//b"']],
    ['the language decides the marks', ['x = 1  # set', 'y = 2 // not one'], { comments: true }, python, ['x = 1', 'y = 2 // not one']],
    ['a skipped line still opens a block comment', ['/* generated', 'old', '*/', 'c'], { comments: true, patterns: ['generated'] }, cLike, [null, null, null, 'c']],
  ])('%s', (_name, lines, rules, tokens, expected) => {
    expect(seen(lines, rules, tokens)).toEqual(expected);
  });
});

describe('the line diff under rules', () => {
  it.each<[string, string, string, Partial<IgnoreRules>, number[][]]>([
    ['blank lines added', 'a\nb\nc\n', 'a\n\nb\n\n\nc\n', { blankLines: true }, []],
    ['a changed stamp', 'Built 2024-01-01 10:00\nx\n', 'Built 2025-06-30 18:12\nx\n', { patterns: ['^Built \\d{4}-'] }, []],
    ['changed comments', 'x = 1; // old\n/* a\nb */\ny\n', 'x = 1; // new\ny\n', { comments: true }, []],
    ['a comment added after a line', 'x = 1;\ny\n', 'x = 1; // set\ny\n', { comments: true }, []],
    ['a real change is kept, at its own lines', 'a\n// c\nb\n', 'a\nB\n', { comments: true }, [[2, 3, 1, 2]]],
    ['skipped lines inside a change join it', 'a\nx\n\ny\nz\n', 'a\nX\n\nY\nz\n', { blankLines: true }, [[1, 4, 1, 4]]],
    ['an insertion after skipped lines sits after them', 'a\n\nb\n', 'a\n\nnew\nb\n', { blankLines: true }, [[2, 2, 2, 3]]],
  ])('%s', (_name, left, right, rules, hunks) => {
    const found = diffTexts(left, right, noIgnoring, false, active(rules));
    expect(found.map((hunk) => [hunk.a0, hunk.a1, hunk.b0, hunk.b1])).toEqual(hunks);
  });

  it('matches expressions in either case when the case is ignored', () => {
    const left = 'BUILT 2024-01-01\nx\n';
    const right = 'Built 2025-06-30\nx\n';
    const stamp = active({ patterns: ['^built \\d{4}-'] });
    expect(diffTexts(left, right, noIgnoring, false, stamp)).toHaveLength(1);
    expect(diffTexts(left, right, { ...noIgnoring, ignoreCase: true }, false, stamp)).toEqual([]);
  });

  it('keeps a change at the end inside both texts when skipped lines end them', () => {
    // As the editors split them: each text ends in an empty line, which the rule skips.
    const cases: [string, string, number[][]][] = [
      ['a\n', 'a\nb\n', [[1, 1, 1, 2]]],
      ['a\nb\n', 'a\n', [[1, 2, 1, 1]]],
      ['a\n\n\n', 'a\nb\n', [[1, 1, 1, 2]]],
      ['a\n', 'a\n\nb\n\n', [[1, 1, 2, 3]]],
    ];
    for (const [left, right, expected] of cases) {
      const a = splitLines(left, true);
      const b = splitLines(right, true);
      const hunks = diffTexts(left, right, noIgnoring, true, active({ blankLines: true }));
      expect(hunks.map((hunk) => [hunk.a0, hunk.a1, hunk.b0, hunk.b1]), `${JSON.stringify(left)} against ${JSON.stringify(right)}`).toEqual(expected);
      for (const change of hunksToChanges(a, b, hunks, noIgnoring)) {
        expect([change.fromA <= change.toA && change.toA <= left.length, change.fromB <= change.toB && change.toB <= right.length]).toEqual([true, true]);
      }
    }
  });

  // Counted from the diff with the rules, as the editor splits its texts.
  const hidden = (left: string, right: string, rules: Partial<IgnoreRules> | null, options = noIgnoring) => {
    const [a, b] = [splitLines(left, true), splitLines(right, true)];
    const breaks = { a: '', b: '' };
    return runNow(hiddenChanges(a, b, options, breaks, runNow(diffWithRules(a, b, options, breaks, rules ? active(rules) : null))));
  };
  const lines = (...text: string[]) => text.join('\n') + '\n';

  it.each<[string, string, string, Partial<IgnoreRules> | null, number]>([
    ['no rules', 'a\n', 'b\n', null, 0],
    ['rules that meet no difference', 'a\n// same\nb\n', 'a\n// same\nc\n', { comments: true, blankLines: true }, 0],
    ['blank lines where both sides have them', 'a\n\nb\n', 'a\n\nb\n', { blankLines: true }, 0],
    ['two changed comments apart', 'x // one\ny\nz // two\n', 'x // 1\ny\nz // 2\n', { comments: true }, 2],
    ['a removed comment block over lines', 'a\n/* one\ntwo\nthree */\nb\n', 'a\nb\n', { comments: true }, 1],
    ['a hidden line beside a shown change is part of it', 'a\n// c\nb\n', 'a\nB\n', { comments: true }, 0],
    ['a blank line moved across a change', 'a\n\nb\nx\n', 'a\nb\n\nX\n', { blankLines: true }, 1],
    [
      'stamps, blank lines and comments around one real change',
      lines('const built = "2024-01-01 10:00";', '// keep', 'const version = "1.2.3";', 'const x = 1;', '', 'function add(a, b) {', '  return a + b; // sum', '}', '/* old note */', 'export { add };'),
      lines('const built = "2025-06-30 18:12";', '// keep', 'const version = "1.2.4";', 'const x = 1;', 'function add(a, b) {', '', '  return a + b; // the sum', '}', 'export { add };'),
      { blankLines: true, comments: true, patterns: ['^const built = '] },
      4,
    ],
  ])('counts what the rules hide: %s', (_name, left, right, rules, count) => {
    expect(hidden(left, right, rules)).toBe(count);
  });

  it('counts hidden changes under the text options, as the diff compares', () => {
    // Only case differs in the stripped comment: nothing is hidden once case is ignored.
    expect([hidden('x // Note\n', 'x // note\n', { comments: true }), hidden('x // Note\n', 'x // note\n', { comments: true }, { ...noIgnoring, ignoreCase: true })]).toEqual([1, 0]);
  });

  it('says how many changes the rules hide', () => {
    expect([rulesSummary(0, 0), rulesSummary(1, 1), rulesSummary(2, 14)]).toEqual(['', '1 rule hides 1 change', '2 rules hide 14 changes']);
  });
});

describe('saved text settings', () => {
  const memory = (initial: string | null) => {
    let value = initial;
    return { getItem: () => value, setItem: (_key: string, next: string) => (value = next) } as unknown as Storage;
  };

  it('come back as saved, and as the defaults when unreadable', () => {
    const store = memory(null);
    const settings = { options: { ...noIgnoring, ignoreCase: true }, rules: { blankLines: true, comments: false, patterns: ['^v\\d'] } };
    saveTextSettings(settings, store);
    expect(loadTextSettings(noIgnoring, store)).toEqual(settings);
    expect(loadTextSettings(noIgnoring, memory('{not json'))).toEqual({ options: noIgnoring, rules: noRules });
    expect(loadTextSettings(noIgnoring, memory('{"rules":{"patterns":[1,"x"],"blankLines":"yes"}}')).rules).toEqual({ ...noRules, patterns: ['x'] });
  });
});

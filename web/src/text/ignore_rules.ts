// Ignore rules for text and code: blank lines, lines matching a regular expression, and
// comments of the file's language. A rule set is checked once (a bad expression becomes
// a message, never a throw) and then turns a side's lines into the text each line is
// compared by and whether the comparison skips it.
//
// Example, comments on with "//" and "/* */", blank lines on:
//   "a = 1; // one"  -> compared as "a = 1;"
//   "/* note"        -> skipped (only a comment)
//   "   still */ b"  -> compared as " b"
//   ""               -> skipped (blank)

export interface IgnoreRules {
  blankLines: boolean;
  /** Regular expressions; a line any of them matches is skipped. Empty entries are left out. */
  patterns: string[];
  comments: boolean;
}

export const noRules: IgnoreRules = { blankLines: false, patterns: [], comments: false };

/** A language's comment tokens, in the shape CodeMirror's language data gives them. */
export interface CommentTokens {
  line?: string;
  block?: { open: string; close: string };
}

export interface ActiveRules {
  blankLines: boolean;
  patterns: RegExp[];
  /** Null when comments are not ignored, or the language has none. */
  comments: CommentTokens | null;
  /** How many rules are on, as the status bar counts them. */
  count: number;
  /** The rules in words, for the status bar's tooltip. */
  names: string[];
}

export type CheckedRules = { ok: true; rules: ActiveRules } | { ok: false; error: string };

/** Checks the rules; a bad regular expression gives a message naming it. */
export function checkRules(rules: IgnoreRules, comments: CommentTokens | null): CheckedRules {
  const patterns: RegExp[] = [];
  const names: string[] = [];
  for (const pattern of rules.patterns) {
    if (pattern.trim() === '') continue;
    try {
      patterns.push(new RegExp(pattern));
    } catch (error) {
      const reason = error instanceof Error ? error.message.replace(/^Invalid regular expression: /, '') : String(error);
      return { ok: false, error: `"${pattern}" is not a valid regular expression: ${reason}.` };
    }
    names.push(`lines matching ${pattern}`);
  }
  if (rules.blankLines) names.unshift('blank lines');
  const commentTokens = rules.comments && comments && (comments.line || comments.block) ? comments : null;
  if (commentTokens) names.push('comments');
  return { ok: true, rules: { blankLines: rules.blankLines, patterns, comments: commentTokens, count: names.length, names } };
}

export interface RuledLines {
  /** 1 where the comparison skips the line. */
  hidden: Uint8Array;
  /** The text a line is compared by, or null where it is the line itself. */
  texts: (string | null)[] | null;
}

/** The quotes a comment token inside a string is not taken for. */
const kQuotes = '"\'`';

/** Removes the comments from one line; `inBlock` carries an open block comment between lines. */
export function stripComments(line: string, tokens: CommentTokens, inBlock: { open: boolean }): string {
  let out = '';
  let at = 0;
  while (at < line.length) {
    if (inBlock.open) {
      const close = line.indexOf(tokens.block!.close, at);
      if (close < 0) return out;
      inBlock.open = false;
      at = close + tokens.block!.close.length;
      continue;
    }
    if (tokens.line && line.startsWith(tokens.line, at)) return out;
    if (tokens.block && line.startsWith(tokens.block.open, at)) {
      inBlock.open = true;
      at += tokens.block.open.length;
      continue;
    }
    const character = line[at];
    if (kQuotes.includes(character)) {
      // A string runs to its closing quote on the same line; a backslash escapes one character.
      let end = at + 1;
      while (end < line.length && line[end] !== character) end += line[end] === '\\' ? 2 : 1;
      out += line.slice(at, end + 1);
      at = end + 1;
      continue;
    }
    out += character;
    at++;
  }
  return out;
}

/** What the rules make of a side's lines; with `ignoreCase` the expressions match either case, as the lines compare. */
export function applyRules(rules: ActiveRules, lineAt: (line: number) => string, count: number, ignoreCase = false): RuledLines {
  const patterns = ignoreCase ? rules.patterns.map((pattern) => (pattern.ignoreCase ? pattern : new RegExp(pattern.source, `${pattern.flags}i`))) : rules.patterns;
  const hidden = new Uint8Array(count);
  const texts: (string | null)[] | null = rules.comments ? new Array(count).fill(null) : null;
  const inBlock = { open: false };
  for (let line = 0; line < count; line++) {
    const text = lineAt(line);
    const blank = text.trim() === '';
    if (rules.blankLines && blank) {
      hidden[line] = 1;
      continue;
    }
    if (patterns.some((pattern) => pattern.test(text))) {
      hidden[line] = 1;
      // A skipped line can still open a block comment that later lines are inside.
      if (rules.comments) stripComments(text, rules.comments, inBlock);
      continue;
    }
    if (rules.comments && texts) {
      const stripped = stripComments(text, rules.comments, inBlock);
      // A line that was nothing but a comment goes; a blank line stays unless blank lines go.
      // The space before a removed comment goes with it: "x; // note" is compared as "x;".
      if (!blank && stripped.trim() === '') hidden[line] = 1;
      else if (stripped !== text) texts[line] = stripped.trimEnd();
    }
  }
  return { hidden, texts };
}

/** "2 rules hide 14 changes", or "" when no rule is on. */
export function rulesSummary(count: number, hiddenChanges: number): string {
  if (count === 0) return '';
  return `${count} ${count === 1 ? 'rule hides' : 'rules hide'} ${hiddenChanges} ${hiddenChanges === 1 ? 'change' : 'changes'}`;
}

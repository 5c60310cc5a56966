// Steps that wait for the engine (next difference, and the like) taken one after another:
// each call starts from where the one before it ended, so five quick presses of F7 move
// five differences, as a key held down does in an editor.

/** Wraps async work so that calls run in call order, each after the previous has settled. */
export function inOrder<A extends unknown[]>(work: (...args: A) => Promise<void>): (...args: A) => Promise<void> {
  let last: Promise<void> = Promise.resolve();
  return (...args: A) => {
    // A failed step (it reports its own failure) does not stop the ones after it.
    last = last.then(() => work(...args)).catch(() => undefined);
    return last;
  };
}

// Long page work is cut into pieces; between them the page paints and takes input.

/** Resolves after the page had a turn to paint and handle events. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

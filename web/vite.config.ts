// Multi-page build: every page is an HTML entry at the folder root. Relative asset paths
// let the host serve the built folder under its own scheme and host name.
import { resolve } from 'node:path';
import { defineConfig } from 'vitest/config';

const pages = ['index', 'db', 'data'];

export default defineConfig({
  base: './',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    sourcemap: false,
    rollupOptions: {
      input: Object.fromEntries(pages.map((page) => [page, resolve(import.meta.dirname, `${page}.html`)])),
    },
  },
  test: {
    include: ['test/**/*.test.ts'],
    environment: 'node',
  },
});

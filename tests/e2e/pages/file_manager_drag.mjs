// What a file manager does when the user drags files onto a window: a small GTK program
// made here offers the files' URIs as text/uri-list from a window in the top left corner,
// and real pointer events (xdotool, through the X server's test extension) press on it,
// move across the screen and let go. The receiving window sees an ordinary XDND drop.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import path from 'node:path';
import { requireProgram, sleep, stopProcess } from '../harness.mjs';
import { fixtureFolder } from './page_helpers.mjs';

const kDragSourceSource = `
#include <gtk/gtk.h>
#include <stdio.h>
static gchar** uris;
static void give(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint info, guint time, gpointer unused) {
  gtk_selection_data_set_uris(data, uris);
}
static gboolean shown(GtkWidget* widget, GdkEvent* event, gpointer unused) {
  puts("ready");
  fflush(stdout);
  return FALSE;
}
int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  uris = g_new0(gchar*, argc);
  for (int i = 1; i < argc; i++) uris[i - 1] = g_filename_to_uri(argv[i], NULL, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(box);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(give), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(shown), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
`;

let builtProgram = null;

function dragSourceProgram() {
  if (builtProgram) return builtProgram;
  const flags = spawnSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'], { encoding: 'utf8' });
  assert.equal(flags.status, 0, `gtk+-3.0 is not known to pkg-config: ${flags.stderr}`);
  const program = path.join(fixtureFolder('zentrel-drag-source-'), 'drag-source');
  const built = spawnSync('cc', ['-x', 'c', '-', '-o', program, ...flags.stdout.trim().split(/\s+/)], { input: kDragSourceSource, encoding: 'utf8' });
  assert.equal(built.status, 0, `the drag source did not build: ${built.stderr}`);
  builtProgram = program;
  return program;
}

/**
 * Drags `files` from the corner of `display` to the screen point `to` ({x, y}). `whileOver`
 * runs while the files hover there, before they are let go.
 */
export async function dragFiles(display, files, to, whileOver = async () => {}) {
  requireProgram('xdotool');
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  const source = spawn(dragSourceProgram(), files, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  source.stderr.on('data', (chunk) => (errors += chunk));
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`the drag source did not show its window: ${errors}`)), 30000);
      source.stdout.on('data', (chunk) => {
        if (String(chunk).includes('ready')) {
          clearTimeout(timer);
          resolve();
        }
      });
      source.on('exit', (code) => reject(new Error(`the drag source ended with ${code}: ${errors}`)));
    });
    const pointer = (...args) => assert.equal(spawnSync('xdotool', args, { env, encoding: 'utf8' }).status, 0, `xdotool ${args.join(' ')}`);
    // Past GTK's drag threshold first, then to the target in steps, as a hand moves.
    pointer('mousemove', '--sync', '40', '40', 'mousedown', '1');
    for (const step of [1, 2, 3, 4, 5, 6, 7, 8]) {
      pointer('mousemove', '--sync', String(40 + Math.round(((to.x - 40) * step) / 8)), String(40 + Math.round(((to.y - 40) * step) / 8)));
      await sleep(80);
    }
    pointer('mousemove', '--sync', String(to.x + 2), String(to.y + 2));
    await sleep(300);
    await whileOver();
    pointer('mouseup', '1');
    // The window fetches the files after they were let go: the source must stay until the
    // drop ended, when it quits by itself.
    await Promise.race([new Promise((resolve) => source.once('exit', resolve)), sleep(10000)]);
  } finally {
    await stopProcess(source);
  }
}

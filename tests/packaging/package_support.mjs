// What the package tests share: the package CTest names (ZENTREL_PACKAGE, ZENTREL_VERSION),
// running a program and insisting it succeeds, reading a package's control fields, and
// the skip code CTest reports as skipped.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';

export const SKIP_CODE = 77;

export class SkipError extends Error {}

export function run(program, args, options = {}) {
  const result = spawnSync(program, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, ...options });
  if (result.error) throw new Error(`${program} could not start: ${result.error.message}`);
  return result;
}

// Runs a program and fails with its output when it does not end with status 0.
export function mustRun(program, args, options = {}) {
  const result = run(program, args, options);
  assert.equal(result.status, 0, `${program} ${args.join(' ')} failed (${result.status}):\n${result.stdout}\n${result.stderr}`);
  return result;
}

export function hasProgram(name) {
  return run('sh', ['-c', `command -v ${name}`]).status === 0;
}

export function requirePrograms(...names) {
  for (const name of names) {
    if (!hasProgram(name)) throw new SkipError(`${name} is not installed (scripts/setup installs it)`);
  }
}

// The package built from this tree, with the version the build says it has.
export function builtPackage() {
  const path = process.env.ZENTREL_PACKAGE;
  const version = process.env.ZENTREL_VERSION;
  assert.ok(path && version, 'ZENTREL_PACKAGE and ZENTREL_VERSION are set by CTest');
  assert.ok(existsSync(path), `the package was not built: ${path} (scripts/package makes it)`);
  return { path, version };
}

export function controlField(packagePath, field) {
  return mustRun('dpkg-deb', ['--field', packagePath, field]).stdout.trim();
}

// Width and height of a PNG file, from its header chunk.
export function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', 'not a PNG file');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

// One test body: a skip becomes the skip code, a failure exit code 1.
export async function runTest(name, body) {
  try {
    await body();
    console.log(`ok - ${name}`);
    process.exit(0);
  } catch (error) {
    if (error instanceof SkipError) {
      console.log(`skip - ${name}: ${error.message}`);
      process.exit(SKIP_CODE);
    }
    console.error(`not ok - ${name}`);
    console.error(error && error.stack ? error.stack : error);
    process.exit(1);
  }
}

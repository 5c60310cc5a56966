// Syntax highlighting by file extension. Each language is its own chunk, loaded only when
// a file of that kind is opened.
import { StreamLanguage } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import { extensionOf } from '../shared/format';

type Loader = () => Promise<Extension>;

const legacy = async (name: 'shell' | 'ruby' | 'lua' | 'perl' | 'toml' | 'powershell' | 'swift' | 'dockerFile' | 'properties' | 'diff'): Promise<Extension> => {
  switch (name) {
    case 'shell':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/shell')).shell);
    case 'ruby':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/ruby')).ruby);
    case 'lua':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/lua')).lua);
    case 'perl':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/perl')).perl);
    case 'toml':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/toml')).toml);
    case 'powershell':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/powershell')).powerShell);
    case 'swift':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/swift')).swift);
    case 'dockerFile':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/dockerfile')).dockerFile);
    case 'properties':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/properties')).properties);
    case 'diff':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/diff')).diff);
  }
};

const byExtension: Record<string, { label: string; load: Loader }> = {};
function add(extensions: string[], label: string, load: Loader): void {
  for (const extension of extensions) byExtension[extension] = { label, load };
}

add(['.js', '.mjs', '.cjs'], 'JavaScript', async () => (await import('@codemirror/lang-javascript')).javascript());
add(['.jsx'], 'JavaScript (JSX)', async () => (await import('@codemirror/lang-javascript')).javascript({ jsx: true }));
add(['.ts', '.mts', '.cts'], 'TypeScript', async () => (await import('@codemirror/lang-javascript')).javascript({ typescript: true }));
add(['.tsx'], 'TypeScript (TSX)', async () => (await import('@codemirror/lang-javascript')).javascript({ typescript: true, jsx: true }));
add(['.py', '.pyw', '.pyi'], 'Python', async () => (await import('@codemirror/lang-python')).python());
add(['.c', '.h', '.cc', '.cpp', '.cxx', '.hpp', '.hh', '.hxx', '.ino', '.m', '.mm', '.cs'], 'C/C++', async () => (await import('@codemirror/lang-cpp')).cpp());
add(['.java', '.kt', '.kts', '.scala', '.groovy'], 'Java', async () => (await import('@codemirror/lang-java')).java());
add(['.rs'], 'Rust', async () => (await import('@codemirror/lang-rust')).rust());
add(['.go'], 'Go', async () => (await import('@codemirror/lang-go')).go());
add(['.html', '.htm', '.xhtml', '.vue', '.svelte'], 'HTML', async () => (await import('@codemirror/lang-html')).html());
add(['.css', '.scss', '.less'], 'CSS', async () => (await import('@codemirror/lang-css')).css());
add(['.json', '.jsonc', '.json5', '.ndjson', '.jsonl', '.geojson'], 'JSON', async () => (await import('@codemirror/lang-json')).json());
add(['.md', '.markdown'], 'Markdown', async () => (await import('@codemirror/lang-markdown')).markdown());
add(['.sql'], 'SQL', async () => (await import('@codemirror/lang-sql')).sql());
add(['.xml', '.xsd', '.xsl', '.svg', '.plist', '.csproj', '.props'], 'XML', async () => (await import('@codemirror/lang-xml')).xml());
add(['.yaml', '.yml'], 'YAML', async () => (await import('@codemirror/lang-yaml')).yaml());
add(['.php'], 'PHP', async () => (await import('@codemirror/lang-php')).php());
add(['.sh', '.bash', '.zsh', '.ksh'], 'Shell', () => legacy('shell'));
add(['.rb'], 'Ruby', () => legacy('ruby'));
add(['.lua'], 'Lua', () => legacy('lua'));
add(['.pl', '.pm'], 'Perl', () => legacy('perl'));
add(['.toml'], 'TOML', () => legacy('toml'));
add(['.ps1', '.psm1'], 'PowerShell', () => legacy('powershell'));
add(['.swift'], 'Swift', () => legacy('swift'));
add(['.ini', '.properties', '.cfg', '.conf'], 'Properties', () => legacy('properties'));
add(['.diff', '.patch'], 'Diff', () => legacy('diff'));

const byName: Record<string, string> = { dockerfile: 'Dockerfile', makefile: 'Makefile' };

/** The language of a file name, or null for plain text. */
export function languageOf(name: string): { label: string; load: Loader } | null {
  const lower = name.toLowerCase();
  if (byName[lower] === 'Dockerfile') return { label: 'Dockerfile', load: () => legacy('dockerFile') };
  if (byName[lower] === 'Makefile') return { label: 'Makefile', load: () => legacy('shell') };
  return byExtension[extensionOf(name)] ?? null;
}

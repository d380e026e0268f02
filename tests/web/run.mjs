// Runs one of the page's test files with node's test runner. The page's own tests are
// skipped (status 77) until make web has built the page.
//   node run.mjs NAME.test.mjs [--needs-page]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const [file, needs] = process.argv.slice(2);
const web = process.env.ZOLT_WEB_DIR;
if (needs === '--needs-page' && !(web && fs.existsSync(path.join(web, 'zolt.wasm')))) {
  console.log(`no page in ${web} (make web builds it): skipped`);
  process.exit(77);
}
const here = path.dirname(new URL(import.meta.url).pathname);
const run = spawnSync(process.execPath, ['--test', '--test-concurrency=1', path.join(here, file)],
  { stdio: 'inherit' });
process.exit(run.status ?? 1);

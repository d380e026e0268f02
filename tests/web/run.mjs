// Runs the page's tests when the page has been built (make web); skipped (77) otherwise.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const web = process.env.ZOLT_WEB_DIR;
if (!web || !fs.existsSync(path.join(web, 'zolt.wasm'))) {
  console.log(`no page in ${web} (make web builds it): skipped`);
  process.exit(77);
}
const here = path.dirname(new URL(import.meta.url).pathname);
const tests = fs.readdirSync(here).filter((f) => f.endsWith('.test.mjs')).map((f) => path.join(here, f));
const run = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...tests], { stdio: 'inherit' });
process.exit(run.status ?? 1);

// Runs scripts wrapped for the top document only (by top_frame_script.exe under wine) in a
// document that is the top one and in a frame: each must run whole in the first and not at all
// in the second, whatever braces, strings or comments it holds.
//
//   node top_frame_only_check.js <wine_run.sh> <wine prefix> <top_frame_script.exe> <work dir>
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [wineRun, prefix, exe, work] = process.argv.slice(2);
// Each script sets window.ran to true when it ran as written.
const scripts = {
  plain: 'window.ran = true;',
  'line comment last, no line end': 'window.ran = true; // the end',
  'line comment on the last line': 'window.ran = true;\n// the end\n',
  'braces in strings': "const open = '{', close = '}';\nwindow.ran = open + close === '{}';",
  'unclosed block comment text': 'window.ran = "/*" !== "*/"; /* } */',
  'functions and blocks': 'function f() { if (true) { return 2; } }\nwindow.ran = f() === 2;',
  'non-ASCII text': "window.ran = 'é€😀'.length === 4;",
};

fs.mkdirSync(work, { recursive: true });
const pairs = [];
const names = Object.keys(scripts);
names.forEach((name, i) => {
  const input = path.join(work, `script${i}.js`);
  fs.writeFileSync(input, scripts[name]);
  pairs.push(input, path.join(work, `wrapped${i}.js`));
});
const run = spawnSync('/bin/sh', [wineRun, prefix, exe, ...pairs], { stdio: 'inherit' });
if (run.status !== 0) {
  console.error(`top_frame_script.exe ended with ${run.status}`);
  process.exit(1);
}

let failed = 0;
names.forEach((name, i) => {
  const wrapped = fs.readFileSync(path.join(work, `wrapped${i}.js`), 'utf8');
  for (const top of [true, false]) {
    const window = {};
    window.self = window;
    window.top = top ? window : {};
    try {
      vm.runInNewContext(wrapped, { window });
    } catch (error) {
      console.error(`${name}: ${error}`);
      failed++;
      continue;
    }
    if ((window.ran === true) !== top) {
      console.error(`${name}: ran ${window.ran === true} in ${top ? 'the top document' : 'a frame'}`);
      failed++;
    }
  }
});
console.log(`${names.length * 2 - failed} of ${names.length * 2} runs as expected`);
process.exit(failed ? 1 : 0);

"""The benchmark's test page: a writing panel of realistic weight.

page.html (this directory) is the frame; the bulk is generated here, the same bytes every run
(a fixed seed): the manuscript (~120 KB of HTML with headings and styled runs), a style sheet
(~70 KB), a library bundle run while the page parses (~150 KB of JavaScript) and the panel's
own script (deferred) that builds the outline, counts words, fills the notes and draws on a
canvas. Nothing on the page runs after its load event: no timers, no animations, so the idle
cost measured afterwards is the program's, not the page's.

build_page() returns {path: (body bytes, content type)}.
"""

import pathlib
import random

_HERE = pathlib.Path(__file__).resolve().parent

_WORDS = (
    "the lighthouse keeper walked along shore evening light fell across water gulls "
    "circled above harbour boats returned nets heavy with silver fish she remembered "
    "winter storms long ago when lamp failed and ships drifted toward rocks village "
    "waited silence morning brought news letters from mainland promised change nobody "
    "believed words carried wind salt memory grief hope stone tower stairs window "
    "glass brass polish oil wick flame night watch sea fog horn bell distant island"
).split()


def _sentence(rng, low=6, high=18):
    words = [rng.choice(_WORDS) for _ in range(rng.randint(low, high))]
    words[0] = words[0].capitalize()
    return " ".join(words) + rng.choice([".", ".", ".", "?", "!"])


def _paragraph(rng, classes):
    parts = []
    for _ in range(rng.randint(3, 7)):
        s = _sentence(rng)
        if rng.random() < 0.3:
            cls = rng.choice(classes)
            cut = s.find(" ", len(s) // 2)
            if cut > 0:
                s = f'{s[:cut]} <span class="{cls}">{s[cut + 1:]}</span>'
        parts.append(s)
    return "<p>" + " ".join(parts) + "</p>"


def _manuscript(rng, classes, target):
    out, size, chapter = [], 0, 0
    while size < target:
        chapter += 1
        block = [f'<h2 id="ch{chapter}">Chapter {chapter}: {_sentence(rng, 2, 5)[:-1]}</h2>']
        for section in range(1, rng.randint(3, 5)):
            block.append(f'<h3 id="ch{chapter}-{section}">{_sentence(rng, 2, 4)[:-1]}</h3>')
            for _ in range(rng.randint(3, 6)):
                block.append(_paragraph(rng, classes))
            if rng.random() < 0.3:
                block.append(f"<blockquote>{_sentence(rng)}</blockquote>")
        text = "\n".join(block)
        out.append(text)
        size += len(text)
    return "\n".join(out)


def _style(rng, classes, target):
    base = """
:root { --ink: #1d2430; --paper: #fbfaf7; --accent: #3b6ea5; --muted: #8a8f98; }
* { box-sizing: border-box; }
body { margin: 0; font: 16px/1.6 Georgia, serif; color: var(--ink); background: var(--paper); }
.toolbar { display: flex; align-items: center; gap: 12px; padding: 8px 16px;
           border-bottom: 1px solid #ddd; background: #fff; position: sticky; top: 0; }
.toolbar button { border: 1px solid #ccc; background: #f6f6f6; border-radius: 4px; padding: 2px 8px; }
.brand { font-weight: bold; color: var(--accent); }
.status { margin-left: auto; color: var(--muted); font-size: 13px; }
.layout { display: grid; grid-template-columns: 220px 1fr 260px; gap: 24px; padding: 24px; }
.outline ol { padding-left: 18px; font-size: 13px; }
.outline li.sub { margin-left: 12px; color: var(--muted); }
.manuscript { max-width: 760px; outline: none; }
.manuscript h2 { font-size: 26px; margin-top: 48px; }
.manuscript h3 { font-size: 19px; color: #334; }
.manuscript blockquote { border-left: 3px solid var(--accent); margin: 16px 0; padding-left: 16px; }
.notes ul { font-size: 13px; padding-left: 16px; }
.footer { padding: 8px 16px; border-top: 1px solid #ddd; font-size: 13px; color: var(--muted); }
"""
    rules, size = [base], len(base)
    props = ["color", "background-color", "border-bottom-color", "text-decoration-color"]
    while size < target:
        for cls in classes:
            r, g, b = (rng.randint(0, 200) for _ in range(3))
            rule = (
                f".manuscript .{cls}, .notes .{cls}-note {{ {rng.choice(props)}: rgb({r},{g},{b}); "
                f"font-style: {rng.choice(['normal', 'italic'])}; "
                f"letter-spacing: {rng.randint(0, 3) / 10}px; padding: 0 {rng.randint(0, 2)}px; }}\n"
                f".theme-{cls} .toolbar button:hover {{ background: rgb({g},{b},{r}); }}\n"
            )
            rules.append(rule)
            size += len(rule)
            if size >= target:
                break
    return "".join(rules)


def _library(rng, target):
    # A library bundle: many small modules registered at parse time, a few run at once.
    head = (
        "(function (global) {\n'use strict';\nvar modules = {};\n"
        "function define(name, fn) { modules[name] = {fn: fn, value: undefined, done: false}; }\n"
        "function require(name) { var m = modules[name]; if (!m.done) { m.done = true;"
        " m.value = m.fn(require); } return m.value; }\n"
    )
    parts, size, n = [head], len(head), 0
    while size < target:
        n += 1
        words = ", ".join(f'"{rng.choice(_WORDS)}"' for _ in range(12))
        body = (
            f'define("m{n}", function (require) {{\n'
            f"  var table = [{words}];\n"
            f"  function score{n}(text) {{ var s = 0; for (var i = 0; i < text.length; i++) "
            f"s = (s * 31 + text.charCodeAt(i) + {n}) | 0; return s; }}\n"
            f"  function pick{n}(k) {{ return table[(k * {rng.randint(3, 97)}) % table.length]; }}\n"
            f"  function join{n}(list) {{ return list.map(function (w, i) {{ return i % 2 ? w.toUpperCase() : w; }}).join(' '); }}\n"
            f"  return {{ score: score{n}, pick: pick{n}, join: join{n}, size: table.length }};\n"
            f"}});\n"
        )
        parts.append(body)
        size += len(body)
    tail = (
        "var warm = 0;\n"
        f"for (var i = 1; i <= {n}; i += 3) {{ var m = require('m' + i); warm += m.score(m.join([m.pick(i), m.pick(i + 1)])); }}\n"
        f"global.Lib = {{ require: require, count: {n}, warm: warm }};\n"
        "})(window);\n"
    )
    parts.append(tail)
    return "".join(parts)


_PANEL = r"""
(function () {
  'use strict';
  var doc = document.getElementById('manuscript');
  var outline = document.getElementById('outline');
  var heads = doc.querySelectorAll('h2, h3');
  var frag = document.createDocumentFragment();
  heads.forEach(function (h) {
    var li = document.createElement('li');
    if (h.tagName === 'H3') li.className = 'sub';
    var a = document.createElement('a');
    a.href = '#' + h.id;
    a.textContent = h.textContent;
    li.appendChild(a);
    frag.appendChild(li);
  });
  outline.appendChild(frag);

  var text = doc.textContent;
  var words = text.split(/\s+/).filter(Boolean);
  var counts = Object.create(null);
  words.forEach(function (w) { w = w.toLowerCase().replace(/[^a-z]/g, ''); if (w) counts[w] = (counts[w] || 0) + 1; });
  var top = Object.keys(counts).sort(function (a, b) { return counts[b] - counts[a]; }).slice(0, 24);
  var notes = document.getElementById('notes');
  top.forEach(function (w, i) {
    var li = document.createElement('li');
    li.className = 'c' + (i % 40) + '-note';
    li.textContent = w + ': ' + counts[w] + ' (' + Lib.require('m' + (i + 1)).score(w) + ')';
    notes.appendChild(li);
  });
  document.getElementById('words').textContent = words.length + ' words';

  var canvas = document.getElementById('spark');
  var ctx = canvas.getContext('2d');
  var paras = doc.querySelectorAll('p');
  ctx.strokeStyle = '#3b6ea5';
  ctx.beginPath();
  for (var i = 0; i < paras.length && i < 240; i++) {
    var y = 60 - Math.min(58, paras[i].textContent.length / 12);
    if (i === 0) ctx.moveTo(i, y); else ctx.lineTo(i, y);
  }
  ctx.stroke();

  document.querySelector('.tools').addEventListener('click', function (e) {
    var b = e.target.closest('button');
    if (b) document.execCommand(b.dataset.cmd === 'heading' ? 'formatBlock' : b.dataset.cmd, false, 'h3');
  });
  doc.addEventListener('input', function () {
    document.getElementById('words').textContent = doc.textContent.split(/\s+/).filter(Boolean).length + ' words';
  });
  document.getElementById('status').textContent = 'saved';
})();
"""


def build_page():
    rng = random.Random(8)
    classes = [f"c{i}" for i in range(40)]
    manuscript = _manuscript(rng, classes, 120_000)
    html = (_HERE / "page.html").read_text(encoding="utf-8").replace("@@MANUSCRIPT@@", manuscript)
    return {
        "/page.html": (html.encode(), "text/html; charset=utf-8"),
        "/panel.css": (_style(rng, classes, 70_000).encode(), "text/css; charset=utf-8"),
        "/vendor.js": (_library(rng, 150_000).encode(), "text/javascript; charset=utf-8"),
        "/panel.js": (_PANEL.encode(), "text/javascript; charset=utf-8"),
    }


if __name__ == "__main__":
    for path, (body, kind) in build_page().items():
        print(f"{path:12} {len(body):8} bytes  {kind}")

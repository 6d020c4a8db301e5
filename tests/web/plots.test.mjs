// The simulator's plots as a designer's browser lays them out: short sweeps played by the desktop
// build (IRONTAP_BIN, else build/irontap; skipped without it), each SVG opened in Chromium and read
// through its own elements: past eight values of one key, each milestone's minute against the
// value; two keys, a heat map; many lines, their names at their ends. Every legend entry and every
// name at a line's end lies inside the picture, no two entries read alike, no two names overlap,
// and neighbouring colours of the ordered ramp are at least ΔE 10 apart (CIE76, in CIE L*a*b*).
//   cd tests/web && node --test plots.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launch } from './harness.mjs';

const IRONTAP = process.env.IRONTAP_BIN || new URL('../../build/irontap', import.meta.url).pathname;
const values = (from, n) => Array.from({ length: n }, (_, i) => from + i).join(',');

// CIE L*a*b* of an sRGB "#rrggbb" (D65), as tests/sim/simulator_test.cpp reads the colours.
function lab(hex) {
  const v = parseInt(hex.slice(1), 16);
  const c = [v >> 16, (v >> 8) & 255, v & 255].map((x) => {
    const s = x / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  const xyz = [(0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047,
    0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2],
    (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883];
  const f = xyz.map((t) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116));
  return [116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])];
}
const deltaE = (a, b) => Math.hypot(...lab(a).map((x, i) => x - lab(b)[i]));

function assertRampApart(colours, what) {
  for (let i = 1; i < colours.length; i++) {
    const d = deltaE(colours[i - 1], colours[i]);
    assert.ok(d >= 10, `${what}: ${colours[i - 1]} and ${colours[i]} only ΔE ${d.toFixed(1)} apart`);
  }
}

// What the browser made of the picture: its size, and the boxes (getBBox, in the picture's own
// units) of its legend entries and line-end names, of every text as laid out on the screen, and
// the heat map's cells.
async function readPlot(page, file) {
  await page.goto('file://' + file, { waitUntil: 'load' });
  return page.evaluate(() => {
    const svg = document.documentElement;
    const vb = svg.viewBox.baseVal;
    const box = (e) => {
      const b = e.getBBox();
      return { text: e.textContent, colour: e.getAttribute('data-colour') || e.getAttribute('fill'),
        x: b.x, y: b.y, w: b.width, h: b.height };
    };
    const screen = svg.getBoundingClientRect();
    return {
      root: svg.localName,
      viewBox: { x: vb.x, y: vb.y, w: vb.width, h: vb.height },
      size: { w: svg.width.baseVal.value, h: svg.height.baseVal.value },
      legend: svg.querySelector('.legend') && box(svg.querySelector('.legend')),
      entries: [...svg.querySelectorAll('.legend text.entry')].map(box),
      labels: [...svg.querySelectorAll('text.direct-label')].map(box),
      texts: [...svg.querySelectorAll('text')].map((e) => {
        const r = e.getBoundingClientRect();
        return { text: e.textContent, left: r.left - screen.left, top: r.top - screen.top,
          right: r.right - screen.left, bottom: r.bottom - screen.top };
      }),
      screen: { w: screen.width, h: screen.height },
      cells: [...svg.querySelectorAll('rect.cell')].map((e) => ({ fill: e.getAttribute('fill'),
        minute: e.getAttribute('data-minute') })),
    };
  });
}

function assertInside(boxes, plot, what) {
  const { viewBox: v, size } = plot;
  assert.equal(v.w, size.w, 'the viewBox is the picture\'s size');
  assert.equal(v.h, size.h, 'the viewBox is the picture\'s size');
  for (const b of boxes) {
    assert.ok(b.w > 0 && b.h > 0, `${what} "${b.text}" is laid out`);
    assert.ok(b.x >= v.x && b.y >= v.y && b.x + b.w <= v.x + v.w && b.y + b.h <= v.y + v.h,
      `${what} "${b.text}" at ${b.x.toFixed(1)},${b.y.toFixed(1)} ${b.w.toFixed(1)}×${b.h.toFixed(1)} ` +
      `is cut by the picture (${v.w}×${v.h})`);
  }
}

// Every text of the picture on the screen within it, rotated axis titles too: nothing cut.
function assertNothingCut(plot) {
  for (const t of plot.texts) {
    assert.ok(t.left >= -0.5 && t.top >= -0.5 && t.right <= plot.screen.w + 0.5 && t.bottom <= plot.screen.h + 0.5,
      `"${t.text}" runs out of the picture`);
  }
}

function assertEntriesApart(plot) {
  const texts = plot.entries.map((e) => e.text.trim().replace(/\s+/g, ' '));
  assert.equal(new Set(texts).size, texts.length, `two legend entries read alike: ${texts.join(' | ')}`);
}

function assertLabelsApart(labels) {
  for (let i = 0; i < labels.length; i++) {
    for (let j = i + 1; j < labels.length; j++) {
      const a = labels[i], b = labels[j];
      const overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
      assert.ok(!overlap, `the names "${a.text}" (y ${a.y.toFixed(1)}) and "${b.text}" (y ${b.y.toFixed(1)}) overlap`);
    }
  }
}

// Lines named at their ends (at least one panel's worth), each as the legend names it, in its
// colour, inside the picture, beside the plots and short of the legend, no two overlapping.
function assertNamedApart(p) {
  const colourOf = new Map(p.entries.map((e) => [e.text, e.colour]));
  assert.ok(p.labels.length >= 5, `names at the lines' ends: ${p.labels.length}`);
  for (const l of p.labels) {
    assert.ok(colourOf.has(l.text), `"${l.text}" names no line of the legend`);
    assert.equal(l.colour, colourOf.get(l.text), `"${l.text}" in its line's colour`);
    assert.ok(l.x + l.w < p.legend.x, `"${l.text}" runs into the legend`);
  }
  assertInside(p.labels, p, 'the name');
  assertLabelsApart(p.labels);
}

const built = existsSync(IRONTAP);
describe('the simulator\'s plots in the browser', { skip: built ? false : `no ${IRONTAP} (cmake --build build, or ` +
    'IRONTAP_BIN=path): the plots are not checked here' }, () => {
  let browser, page, dir;
  const plots = {};
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'irontap-plots-'));
    const sim = (name, args) => {
      const file = join(dir, name + '.svg');
      execFileSync(IRONTAP, ['sim', ...args, '--plot', file],
        { stdio: ['ignore', 'ignore', 'pipe'], timeout: 60000 });
      return file;
    };
    const files = {
      // Six players, so that the lines against the value are named at their ends too.
      byValue: sim('by-value', ['--bot', 'casual,grinder,newcomer', '--player', 'casual,rate=5', '--player',
        'grinder,buys=stamina-first', '--player', 'newcomer,rate=3..6', '--minutes', '4', '--seeds', '1..2',
        '--sweep', 'set_cash_mult=' + values(4, 10), '--milestones', 'level 1,level 2']),
      heatMap: sim('heat-map', ['--bot', 'casual', '--minutes', '3', '--sweep', 'set_cash_mult=4,8', '--sweep',
        'l_mult=0.5,1,2', '--milestones', 'level 1,level 2']),
      lines: sim('lines', ['--bot', 'casual', '--minutes', '3', '--seeds', '1..2', '--sweep',
        'set_cash_mult=' + values(4, 8)]),
    };
    browser = await launch();
    page = await browser.newPage();
    for (const [name, file] of Object.entries(files)) {
      plots[name] = await readPlot(page, file);
      if (process.env.IRONTAP_SIM_PICTURES) {
        mkdirSync(process.env.IRONTAP_SIM_PICTURES, { recursive: true });
        const { w, h } = plots[name].size;
        await page.setViewport({ width: Math.ceil(w), height: Math.ceil(h) });
        await page.screenshot({ path: join(process.env.IRONTAP_SIM_PICTURES, name + '.png') });
      }
    }
  });
  after(async () => {
    await browser?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  // A plot of lines: its legend whole and apart in the ramp, its lines named at their ends.
  const assertLinesRead = (p, entries) => {
    assert.equal(p.root, 'svg');
    assert.equal(p.entries.length, entries);
    assertInside(p.entries, p, 'the legend entry');
    assertEntriesApart(p);
    assertRampApart(p.entries.map((e) => e.colour), 'the legend');
    assertNamedApart(p);
    assertNothingCut(p);
  };

  it('draws a milestone against the value past eight values, its legend whole', () => {
    assertLinesRead(plots.byValue, 6);
  });

  it('draws two keys as a heat map in the ordered ramp', () => {
    const p = plots.heatMap;
    assert.equal(p.cells.length, 12, 'a cell for each pair of values, for each of two milestones');
    assertInside(p.entries, p, 'the legend entry');
    assertEntriesApart(p);
    assertNothingCut(p);
    // The ramp's colours in the order of the minutes they stand for.
    const reached = p.cells.filter((c) => c.minute !== '-').sort((a, b) => Number(a.minute) - Number(b.minute));
    const ramp = reached.map((c) => c.fill).filter((f, i, all) => i === 0 || f !== all[i - 1]);
    assert.ok(ramp.length >= 2, `more than one colour: ${ramp}`);
    assertRampApart(ramp, 'the heat map');
  });

  it('names many lines at their ends, apart and inside the picture', () => {
    assertLinesRead(plots.lines, 8);
  });
});

// The accessible layer over the canvas, put in front of irontap.js with pre.js: a real <button>
// for each button of the screen, named from its label, its row and its state, placed over the
// button's rectangle; headings for the open panel and card; a polite live region that says what
// the HUD shows as it happens. The game hands over its screen (Module.irontapLayer) when that
// changes. The layer lets the pointer through to the canvas, so the game keeps one press path: a
// twin that is activated (a screen reader, Enter or Space on it) presses its button's centre
// with a mouse event on the canvas, as a click would. The browser's Tab moves over the twins and
// the game draws its ring round the focused twin's button.
/* global Module */

var irontapLayer = {
  twins: new Map(),  // full path -> {el, b}
  shape: '',         // the buttons, panel and card last built, to rebuild only on a change
  said: null,        // the HUD's lines last seen
  queue: [],         // announcements waiting for the next turn of the live region
  lastSaid: -1e9,    // performance.now() of the last announcement
  timer: 0,
};

// A text as it is read aloud: capitals as words, "lv." as level, arrows and signs as words.
function irontapSpoken(text) {
  var t = String(text).trim();
  if (/[A-Z]{2}/.test(t) && !/[a-z]/.test(t)) t = t.toLowerCase();
  t = t.replace(/\s*\blv\.\s*/gi, ', level ').replace(/^, /, '').replace(/\s*->\s*/g, ' to ');
  var words = { 'x': 'close', '?': 'help', '-': 'less', '+': 'more', '!': 'something new' };
  return words[t.toLowerCase()] || t;
}

function irontapCapital(t) { return t ? t.charAt(0).toUpperCase() + t.slice(1) : t; }

// "Power, level 2, lifts faster, 1 to 2, price 69, cannot afford": the row's title, the button's
// own label (or what its name says, for a bare symbol), the row's other texts, and the state.
function irontapTwinName(b) {
  var label = b.label.map(function (p) { return irontapSpoken(p[1]); }).filter(Boolean);
  if (!label.some(function (t) { return /[a-z0-9]/i.test(t); })) {
    var fromName = b.name.replace(/(^button\.?|\.?button$|\.btn$)/g, '');
    fromName = { minus: 'less', plus: 'more', 'tap.area': 'tap to lift' }[fromName] || fromName;
    if (fromName) label = [fromName];
  }
  var parts = [];
  if (b.row.length) {
    parts.push(irontapSpoken(b.row[0][1]));
    parts = parts.concat(label);
    b.row.slice(1).forEach(function (p) {
      var t = irontapSpoken(p[1]);
      parts.push(/^price/.test(p[0]) ? 'price ' + t : t);
    });
  } else {
    parts = label;
  }
  if (!b.on) parts.push(/\/upgrades\.list\//.test(b.path) ? 'cannot afford' : 'unavailable');
  return irontapCapital(parts.filter(Boolean).join(', '));
}

function irontapLayerPart(id) { return document.getElementById(id); }

// Presses the centre of a twin's button through the canvas, as the mouse does: moved there, down
// and up.
function irontapPressTwin(path) {
  var twin = irontapLayer.twins.get(path);
  var canvas = Module.canvas;
  if (!twin || !canvas) return;
  var box = canvas.getBoundingClientRect();
  var at = { bubbles: true, cancelable: true, view: window, button: 0,
    clientX: box.left + twin.b.rect.x, clientY: box.top + twin.b.rect.y };
  // SDL takes a button's point from the pointer's last move.
  canvas.dispatchEvent(new MouseEvent('mousemove', Object.assign({ buttons: 0 }, at)));
  canvas.dispatchEvent(new MouseEvent('mousedown', Object.assign({ buttons: 1 }, at)));
  canvas.dispatchEvent(new MouseEvent('mouseup', Object.assign({ buttons: 0 }, at)));
}

function irontapTellFocus(path) {
  if (window.irontap) Module.ccall('irontap_focus', null, ['string'], [path]);
}

function irontapMakeTwin(path) {
  var el = document.createElement('button');
  el.type = 'button';
  el.className = 'twin';
  el.dataset.path = path;
  el.addEventListener('click', function (e) {
    e.preventDefault();
    irontapPressTwin(path);
  });
  el.addEventListener('focus', function () { irontapTellFocus(path); });
  el.addEventListener('blur', function (e) {
    if (!(e.relatedTarget && e.relatedTarget.classList && e.relatedTarget.classList.contains('twin'))) irontapTellFocus('');
  });
  return el;
}

function irontapPlace(el, b) {
  var r = b.rect;
  el.style.left = (r.x - r.w / 2) + 'px';
  el.style.top = (r.y - r.h / 2) + 'px';
  el.style.width = r.w + 'px';
  el.style.height = r.h + 'px';
  var name = irontapTwinName(b);
  if (el.getAttribute('aria-label') !== name) el.setAttribute('aria-label', name);
  if (b.on) el.removeAttribute('aria-disabled');
  else el.setAttribute('aria-disabled', 'true');
}

function irontapBuild(state) {
  var hud = irontapLayerPart('layer-hud'), panel = irontapLayerPart('layer-panel'), card = irontapLayerPart('layer-card');
  if (!hud) return;
  var within = function (group, path) { return group && path.indexOf(group.path + '/') === 0; };
  var lists = { hud: [], panel: [], card: [] };
  var seen = new Set();
  state.buttons.forEach(function (b) {
    seen.add(b.path);
    var twin = irontapLayer.twins.get(b.path);
    if (!twin) {
      twin = { el: irontapMakeTwin(b.path) };
      irontapLayer.twins.set(b.path, twin);
    }
    twin.b = b;
    irontapPlace(twin.el, b);
    lists[within(state.card, b.path) ? 'card' : within(state.panel, b.path) ? 'panel' : 'hud'].push(twin.el);
  });
  irontapLayer.twins.forEach(function (twin, path) {
    if (!seen.has(path)) {
      twin.el.remove();
      irontapLayer.twins.delete(path);
    }
  });
  // Each part in reading order; a twin is moved only when it is out of place (moving one drops
  // the browser's focus from it).
  [[hud, lists.hud], [panel, lists.panel], [card, lists.card]].forEach(function (pair) {
    var part = pair[0], els = pair[1];
    var holder = part.querySelector('.twins');
    els.forEach(function (el, i) {
      if (holder.children[i] !== el) holder.insertBefore(el, holder.children[i] || null);
    });
  });
  panel.hidden = !state.panel;
  panel.querySelector('h2').textContent = state.panel ? irontapCapital(irontapSpoken(state.panel.title)) : '';
  card.hidden = !state.card;
  card.querySelector('h2').textContent = state.card ? irontapCapital(irontapSpoken(state.card.title)) : '';
  // A card has the screen: the rest of the layer is out of reach until it goes.
  hud.inert = !!state.card;
  panel.inert = !!state.card;
}

// --- the live region: at most one announcement a second, what came meanwhile said together ---

function irontapAnnounce(text) {
  if (!text) return;
  irontapLayer.queue.push(text);
  if (irontapLayer.timer) return;
  var wait = Math.max(0, irontapLayer.lastSaid + 1000 - performance.now());
  irontapLayer.timer = setTimeout(function () {
    irontapLayer.timer = 0;
    irontapLayer.lastSaid = performance.now();
    var el = irontapLayerPart('said');
    if (el) el.textContent = irontapLayer.queue.join('. ');
    irontapLayer.queue = [];
  }, wait);
}

function irontapNumber(text) {
  var m = /-?\d+(\.\d+)?/.exec(text || '');
  return m ? Number(m[0]) : NaN;
}

// What changed on the HUD since the last look, in words.
function irontapAnnounceChanges(was, now, wasButtons, buttons) {
  var cash = now['counter.bar/rings/text'], toast = now['counter.bar/rings/toast'];
  if (cash !== was['counter.bar/rings/text'] && toast && irontapNumber(toast) > 0) {
    irontapAnnounce('Set paid: ' + toast + ' cash, ' + cash + ' in all');
    if (Module.irontapAskPersist) Module.irontapAskPersist();
  }
  var level = now['counter.bar/level/text'];
  if (level !== was['counter.bar/level/text'] && irontapNumber(level) > irontapNumber(was['counter.bar/level/text']))
    irontapAnnounce('Level up: ' + irontapSpoken(level));
  var titles = {};
  wasButtons.forEach(function (b) { if (b.row.length) titles[b.path] = b.row[0][1]; });
  buttons.forEach(function (b) {
    if (!b.row.length || !(b.path in titles) || titles[b.path] === b.row[0][1]) return;
    if (/\/upgrades\.list\//.test(b.path)) irontapAnnounce('Bought ' + irontapSpoken(b.row[0][1]) + ', cash ' + cash);
  });
  var line = now.toast.map(function (p) { return p[1]; }).join(' ');
  if (line && line !== was.toast.map(function (p) { return p[1]; }).join(' ')) irontapAnnounce(irontapSpoken(line));
  var count = now['challenge.reps.text'];
  if (count && count !== was['challenge.reps.text']) irontapAnnounce(irontapCapital(irontapSpoken(count)));
  var goal = now['goal.text'];
  if (/ready/.test(goal) && goal !== was['goal.text']) irontapAnnounce(irontapCapital(goal));
}

Module.irontapLayer = function (text) {
  var state = JSON.parse(text);
  var before = irontapLayer.state;
  // Over a full-screen ad the HUD is not read: its lines are taken up again after it.
  if (!('goal.text' in state.said)) state.said = before ? before.said : state.said;
  var shape = JSON.stringify([state.buttons, state.panel, state.card]);
  irontapLayer.state = state;
  if (shape !== irontapLayer.shape) {
    irontapLayer.shape = shape;
    irontapBuild(state);
    // A card that comes up is said with its heading (a challenge's result, the welcome back).
    if (state.card && (!before || !before.card || before.card.path !== state.card.path))
      irontapAnnounce(irontapCapital(irontapSpoken(state.card.title)));
  }
  if (before) irontapAnnounceChanges(before.said, state.said, before.buttons, state.buttons);
};

// Keys on the web: Tab is the browser's, over the twins; Enter, Space and the arrows on a twin are
// the twin's (a button's own activation, the next or previous twin of its part), and Escape takes
// the focus off it. Other keys, and every key with no twin focused, go on to the game.
function irontapTwinKeys(e) {
  var t = e.target;
  var onTwin = t && t.classList && t.classList.contains('twin');
  if (e.key === 'Tab') {
    e.stopPropagation();
    return;
  }
  if (!onTwin) return;
  if (e.key === 'Enter' || e.key === ' ' || e.key === 'Spacebar') {
    e.stopPropagation();
    return;
  }
  if (e.type !== 'keydown') return;
  if (e.key === 'Escape') {
    e.stopPropagation();
    e.preventDefault();
    t.blur();
    return;
  }
  var step = { ArrowUp: -1, ArrowLeft: -1, ArrowDown: 1, ArrowRight: 1 }[e.key];
  if (step) {
    e.stopPropagation();
    e.preventDefault();
    var all = Array.prototype.slice.call(t.parentNode.children);
    var next = all[(all.indexOf(t) + step + all.length) % all.length];
    if (next) next.focus();
  }
}
window.addEventListener('keydown', irontapTwinKeys, true);
window.addEventListener('keyup', irontapTwinKeys, true);
// SDL turns a key press down as text input, and a button's Enter comes from it.
window.addEventListener('keypress', irontapTwinKeys, true);

// The two scripts that every document of a view runs before its own: the page object qxClient in
// the page world of the top frame, and the layer's own world (cursor, tooltip, plain link
// clicks, drop-down lists). "@BINDING@" stands for the view's binding of each world.
#include "port/browser/browser_view.h"

namespace port::browser
{
namespace
{
// The binding and JSON.stringify are taken once, when the script starts, so a page that later
// replaces either does not change what w2c sends. A call with another count of arguments, or whose
// first two are not strings, is dropped silently. The third argument goes through ">>> 0": -1 is
// sent as 4294967295, 'abc' as 0, and a missing one as null, so the array has three elements
// either way. ReadPageCall reads that array and must change together with it.
constexpr std::string_view kPageWorld = R"js((function () {
  if (window !== window.top) return;
  const send = window['@BINDING@'];
  const stringify = JSON.stringify.bind(JSON);
  if (typeof send !== 'function') return;
  window.qxClient = {
    w2c: function () {
      if (arguments.length < 2 || arguments.length > 3) return;
      const name = arguments[0], data = arguments[1];
      if (typeof name !== 'string' || typeof data !== 'string') return;
      const third = arguments.length === 3 ? arguments[2] >>> 0 : null;
      send(stringify([name, data, third]));
    }
  };
})();)js";

// Cursor, tip and title are reported only when they change. Of a cursor list such as "url(a.png),
// pointer" the last name counts, here 2; an unlisted name gives 13, the top of the range
// ReadWorldReport accepts. Links within the document and javascript: links stay with the browser.
// The slice to 4096 options matches kMaxSelectItems, and a chosen item beyond it is sent as -1.
// The index given to choose counts in el.options; choose fires input and change itself, because
// setting selectedIndex fires neither. The __qxOwn functions return strings, the kind
// ReadEvaluatedString takes.
constexpr std::string_view kOwnWorld = R"js((function () {
  if (window !== window.top) return;
  const send = globalThis['@BINDING@'];
  if (typeof send !== 'function') return;
  const report = (k, v) => send(JSON.stringify({k: k, v: v}));
  const kinds = {
    'default': 0, 'crosshair': 1, 'pointer': 2, 'text': 3, 'vertical-text': 3, 'wait': 4, 'progress': 4,
    'help': 5, 'nwse-resize': 6, 'nw-resize': 6, 'se-resize': 6, 'nesw-resize': 7, 'ne-resize': 7,
    'sw-resize': 7, 'ew-resize': 8, 'e-resize': 8, 'w-resize': 8, 'col-resize': 8, 'ns-resize': 9,
    'n-resize': 9, 's-resize': 9, 'row-resize': 9, 'move': 10, 'all-scroll': 10, 'not-allowed': 11,
    'no-drop': 11, 'none': 12
  };
  const editable = (el) => {
    if (el.isContentEditable) return true;
    if (el.tagName === 'TEXTAREA') return true;
    if (el.tagName !== 'INPUT') return false;
    const t = (el.getAttribute('type') || 'text').toLowerCase();
    return ['text', 'search', 'url', 'tel', 'email', 'password', 'number'].indexOf(t) >= 0;
  };
  const overText = (x, y) => {
    const r = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
    if (!r || r.startContainer.nodeType !== Node.TEXT_NODE || !r.startContainer.data.trim()) return false;
    const box = document.createRange();
    box.selectNodeContents(r.startContainer);
    for (const b of box.getClientRects())
      if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return true;
    return false;
  };
  const cursorOf = (el, x, y) => {
    let css = getComputedStyle(el).cursor || 'auto';
    const comma = css.lastIndexOf(',');
    if (comma >= 0) css = css.slice(comma + 1);
    css = css.trim();
    if (css === 'auto') {
      if (el.closest('a[href], area[href]')) return 2;
      if (editable(el) || overText(x, y)) return 3;
      return 0;
    }
    return css in kinds ? kinds[css] : 13;
  };
  let cursor = -1, tip = '';
  const setTip = (t) => { if (t !== tip) { tip = t; report('tip', t); } };
  document.addEventListener('mousemove', (e) => {
    const el = e.target instanceof Element ? e.target : null;
    const c = el ? cursorOf(el, e.clientX, e.clientY) : 0;
    if (c !== cursor) { cursor = c; report('cursor', c); }
    const titled = el ? el.closest('[title]') : null;
    setTip(titled ? titled.getAttribute('title') : '');
  }, true);
  document.addEventListener('mouseleave', () => setTip(''), true);
  window.addEventListener('click', (e) => {
    if (e.button !== 0 || e.ctrlKey || e.shiftKey || e.altKey || e.metaKey) return;
    const el = e.target instanceof Element ? e.target.closest('a[href], area[href]') : null;
    if (!el) return;
    const target = (el.getAttribute('target') || '').trim().toLowerCase();
    if (target !== '' && target !== '_self' && target !== '_top' && target !== '_parent') return;
    const href = el.href;
    if (/^\s*javascript:/i.test(href)) return;
    const hash = href.indexOf('#');
    const here = location.href.split('#')[0];
    if (hash >= 0 && href.slice(0, hash) === here) return;
    e.preventDefault();
    report('link', href);
  }, true);
  // A drop-down list opens in the owner's drawing, not the browser's (which shows none here).
  let openList = null;
  const dropDown = (el) => el instanceof HTMLSelectElement && !el.disabled && !el.multiple && el.size <= 1;
  const openSelect = (el) => {
    el.focus();
    openList = el;
    const r = el.getBoundingClientRect();
    const items = Array.from(el.options).slice(0, 4096).map((o) =>
      [o.label, o.disabled || (o.parentElement instanceof HTMLOptGroupElement && o.parentElement.disabled)]);
    const chosen = el.selectedIndex < items.length ? el.selectedIndex : -1;
    report('select', {x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width),
                      h: Math.round(r.height), s: chosen, i: items});
  };
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0) return;
    const el = e.target instanceof Element ? e.target.closest('select') : null;
    if (!dropDown(el)) return;
    e.preventDefault();
    openSelect(el);
  }, true);
  // The keys that open a focused list: F4, Alt with Down or Up.
  document.addEventListener('keydown', (e) => {
    const el = document.activeElement;
    if (!dropDown(el)) return;
    if (e.key !== 'F4' && !(e.altKey && (e.key === 'ArrowDown' || e.key === 'ArrowUp'))) return;
    e.preventDefault();
    openSelect(el);
  }, true);
  let title = null;
  const checkTitle = () => { const t = document.title; if (t !== title) { title = t; report('title', t); } };
  new MutationObserver(checkTitle).observe(document, {childList: true, subtree: true, characterData: true});
  document.addEventListener('DOMContentLoaded', checkTitle);
  globalThis.__qxOwn = {
    selection: () => {
      const a = document.activeElement;
      if (a && (a.tagName === 'INPUT' || a.tagName === 'TEXTAREA') && typeof a.selectionStart === 'number')
        return a.value.substring(a.selectionStart, a.selectionEnd);
      return String(getSelection());
    },
    blur: () => { if (document.activeElement) document.activeElement.blur(); return ''; },
    choose: (i) => {
      const el = openList;
      openList = null;
      if (!el || !el.isConnected || !(i >= 0 && i < el.options.length) || el.options[i].disabled) return '';
      if (el.selectedIndex === i) return '';
      el.selectedIndex = i;
      el.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
      el.dispatchEvent(new Event('change', {bubbles: true}));
      return '';
    }
  };
})();)js";

// Returns a copy of the script with each mark replaced by the binding's name. The name lands
// unescaped between single quotes in the script, so it must hold no quote, backslash or line
// break; otherwise the script would not parse and none of it would run.
std::string WithBinding(std::string_view script, std::string_view binding)
{
    std::string out(script);
    constexpr std::string_view kMark = "@BINDING@";
    // The search goes on behind the inserted name, not at its start. A name that itself contained
    // the mark would otherwise be found again and the loop would not end.
    for (size_t at = out.find(kMark); at != std::string::npos; at = out.find(kMark, at + binding.size()))
        out.replace(at, kMark.size(), binding);
    return out;
}
} // namespace

// Builds the text anew on each call and leaves the template untouched, so different bindings can
// be asked for in turn. The binding must be exposed in the page's main world, or the script
// returns before it defines qxClient.
std::string PageWorldScript(std::string_view binding)
{
    return WithBinding(kPageWorld, binding);
}

// The binding must exist in the world this script runs in: without it the script returns early,
// and then there is neither a listener nor __qxOwn for later evaluations to call.
std::string OwnWorldScript(std::string_view binding)
{
    return WithBinding(kOwnWorld, binding);
}

} // namespace port::browser

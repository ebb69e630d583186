// The shipped server: "/" answers the bootstrap page, which shows the delivered application's main
// form: the bold label and the buttons "DENEME" and "DENEME2"; the seven panels (and the buttons in
// them) exist but stay hidden. Everything is where the main form's stored description
// (app/MainForm.zfm) puts it: the window is the client size plus the frame of the theme's metrics
// (client/css/zel-xtheme.css), its body exactly the client size, each shown control at its stored
// place and size. The page loads without a console error or a failed request.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser, watchPage, readDescription, themeSheetMetrics } from './harness.mjs';

const description = readDescription(
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'app', 'MainForm.zfm'));

// The stored controls, depth first, each with its parent's name; non-visual components (no stored
// position, such as the upload component) have nothing on the page.
function components(node, parent = null, out = []) {
  for (const child of node.children) {
    if (child.props.Left !== undefined) out.push({ ...child, parent });
    components(child, child.name, out);
  }
  return out;
}

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the first page shows the main form: label, two buttons, hidden panels, all where stored', async () => {
  const page = await browser.newPage();
  const watch = watchPage(page);
  const dialogs = [];
  page.on('dialog', async (dialog) => {
    dialogs.push(dialog.message());
    await dialog.accept();
  });
  await page.goto(server.url);
  const formName = description.name;
  await page.waitForFunction((name) => window.Ext && window[name] && window[name].ZelButton9 &&
                                       window[name].ZelButton9.rendered, formName, { timeout: 15000 });
  await page.waitForLoadState('networkidle');
  const stored = components(description);
  const seen = await page.evaluate(([name, caption, parts]) => {
    const form = window[name];
    const win = Ext.ComponentQuery.query(`window[title=${caption}]`)[0];
    const body = win.items.getAt(0).body.dom.getBoundingClientRect();
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.left - body.left, y: r.top - body.top, w: r.width, h: r.height };
    };
    const visible = (el) => !!el && el.offsetParent !== null && el.getBoundingClientRect().width > 0 &&
                            getComputedStyle(el).visibility !== 'hidden';
    const result = {
      window: { x: win.getX(), y: win.getY(), w: win.getWidth(), h: win.getHeight() },
      body: { w: body.width, h: body.height },
      parts: {},
    };
    for (const part of parts) {
      const cmp = form[part];
      const el = cmp && cmp.el && cmp.el.dom;
      const text = el ? [...el.querySelectorAll('*'), el].find((e) => e.childElementCount === 0 && e.textContent.trim()) : null;
      const range = document.createRange();
      if (text) range.selectNodeContents(text);
      result.parts[part] = {
        exists: !!el,
        visible: visible(el),
        box: el ? box(el) : null,
        text: text ? text.textContent.trim() : '',
        lines: text ? new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size : 0,
        weight: text ? getComputedStyle(text).fontWeight : '',
      };
    }
    return result;
  }, [formName, description.props.Caption, stored.map((c) => c.name)]);

  // The window: the client size plus the theme's frame; its body exactly the client size.
  const metrics = themeSheetMetrics('default');
  const client = { w: description.props.ClientWidth, h: description.props.ClientHeight };
  assert.deepEqual({ w: seen.window.w, h: seen.window.h },
                   { w: client.w + 2 * metrics.border, h: client.h + metrics.header + metrics.bottom });
  assert.deepEqual(seen.body, client);
  // Centring on the screen needs the screen's size, which the browser reports only after the
  // first page: the first window stands where it is stored.
  assert.deepEqual({ x: seen.window.x, y: seen.window.y }, { x: description.props.Left, y: description.props.Top });

  const shown = [];
  for (const c of stored) {
    const part = seen.parts[c.name];
    assert.ok(part.exists, `${c.name} exists on the page`);
    const hiddenByParent = c.parent && stored.find((p) => p.name === c.parent).props.Visible === false;
    const expectedVisible = c.props.Visible !== false && !hiddenByParent;
    assert.equal(part.visible, expectedVisible, `${c.name} ${expectedVisible ? 'shown' : 'hidden'}`);
    if (!expectedVisible) continue;
    shown.push(part.text);
    const at = { x: c.props.Left, y: c.props.Top };
    if (c.cls === 'TZelLabel') {
      // An auto-sized label takes its text's size in the browser's font: stored place, one line,
      // bold as stored, inside the client area.
      assert.deepEqual({ name: c.name, x: part.box.x, y: part.box.y }, { name: c.name, ...at });
      assert.equal(part.lines, 1, `${c.name} on one line`);
      assert.ok(part.box.x + part.box.w <= client.w, `${c.name} inside the client area`);
      assert.equal(part.text, c.props.Caption);
      const bold = /fsBold/.test(c.props['Font.Style'] ?? '');
      assert.equal(part.weight === 'bold' || Number(part.weight) >= 700, bold, `${c.name} bold`);
    } else {
      assert.deepEqual({ name: c.name, ...part.box }, { name: c.name, ...at, w: c.props.Width, h: c.props.Height });
      assert.equal(part.text, c.props.Caption);
    }
  }
  assert.deepEqual(shown.sort(), ['DENEME', 'DENEME2', 'In MainModule "EnableSynchronousOperations" property must be True']);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(watch.problems(), []);
  await page.close();
});

// The theme metrics in our style sheets (the ".zelgui_theme" rule of client/css/zel-xtheme*.css)
// against what Ext JS draws: for every theme the page offers, a window sized from a client size
// and the metrics shows a client area of exactly that size, and the header and bar heights match.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage, offeredThemes, themeSheetMetrics } from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startServer({ files: ['theme_metrics.html'] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('every offered theme draws the client size its metrics promise', async () => {
  const themes = offeredThemes();
  assert.ok(themes.length >= 6, 'the setup script laid out the themes');
  const client = { width: 643, height: 311 };
  for (const [theme, script] of themes) {
    const metrics = themeSheetMetrics(theme);
    const url = `${server.url}files/theme_metrics.html?theme=${encodeURIComponent(theme)}&script=${encodeURIComponent(script)}`;
    const { page, watch } = await openPage(browser, url, () => window.zelTestReady === true);
    const drawn = await page.evaluate(([m, w, h]) => measure(m, w, h), [metrics, client.width, client.height]);
    for (const kind of ['titled', 'single', 'borderless', 'menuWindow']) {
      assert.deepEqual(drawn[kind], client, `${theme}: ${kind} window`);
    }
    assert.equal(drawn.menuBand, metrics.menu, `${theme}: menu band`);
    assert.equal(drawn.panelHeader, metrics.panelHeader, `${theme}: panel header height`);
    assert.equal(drawn.panelHeaderWidth, metrics.panelHeaderWidth, `${theme}: panel header width`);
    assert.equal(drawn.tabBar, metrics.tab, `${theme}: tab bar`);
    assert.deepEqual(watch.problems(), [], theme);
    await page.close();
  }
});

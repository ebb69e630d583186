// A form window of the forms layer in the browser ("/?form=window" of the test application): its
// body has exactly the client size the server lays the controls out in, the user's moves and
// resizes reach the server, and the close tool closes the window and frees the form.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage, offeredThemes } from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startServer({ app: 'test' });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// The window as the browser shows it: position, size, and the form panel's (its body's) size.
function shown(page) {
  return page.evaluate(() => {
    const win = Ext.ComponentQuery.query('window[title=Probe]')[0];
    const panel = win.items.getAt(0);
    const foot = window.WinForm.Foot;
    return {
      x: win.getX(), y: win.getY(), w: win.getWidth(), h: win.getHeight(),
      cw: panel.body.getWidth(), ch: panel.body.getHeight(),
      footY: foot.getY() - panel.body.getY(), footW: foot.getWidth(),
    };
  });
}

test('a form window shows its client size, reports the user\'s moves and resizes, and closes', async () => {
  const { page, watch } = await openPage(browser, `${server.url}?form=window`,
    () => !!window.zelWinBounds && Ext.ComponentQuery.query('window[title=Probe]').length === 1 &&
          Ext.ComponentQuery.query('window[title=Probe]')[0].isVisible());

  let seen = await shown(page);
  let reported = await page.evaluate(() => zelWinBounds);
  assert.deepEqual({ cw: reported.cw, ch: reported.ch }, { cw: 300, ch: 200 });
  assert.deepEqual({ x: seen.x, y: seen.y, w: seen.w, h: seen.h }, { x: 40, y: 30, w: reported.w, h: reported.h });
  assert.deepEqual({ cw: seen.cw, ch: seen.ch }, { cw: 300, ch: 200 }, 'body of exactly the client size');
  assert.deepEqual({ footY: seen.footY, footW: seen.footW }, { footY: 170, footW: 300 });

  // The user drags the window: the server takes the new position.
  await page.evaluate(() => Ext.ComponentQuery.query('window[title=Probe]')[0].setPosition(120, 90));
  await page.waitForFunction(() => zelWinBounds.x === 120 && zelWinBounds.y === 90);

  // The user resizes it: the server takes the size and lays the controls out in the new client area.
  await page.evaluate(() => Ext.ComponentQuery.query('window[title=Probe]')[0].setSize(500, 400));
  await page.waitForFunction(() => zelWinBounds.w === 500 && zelWinBounds.h === 400);
  reported = await page.evaluate(() => zelWinBounds);
  await page.waitForFunction((cw) => window.WinForm.Foot.getWidth() === cw, reported.cw);
  seen = await shown(page);
  assert.deepEqual({ cw: seen.cw, ch: seen.ch }, { cw: reported.cw, ch: reported.ch });
  assert.equal(seen.footY, reported.ch - 30);

  // The close tool: the server closes the window and frees the form.
  await page.locator('.x-window .x-tool-close').click();
  await page.waitForFunction(() => window.zelWinFreed === true);
  await page.waitForFunction(() => Ext.ComponentQuery.query('window[title=Probe]').length === 0);

  assert.deepEqual(watch.consoleErrors, []);
  assert.deepEqual(watch.pageErrors, []);
  assert.deepEqual(watch.failedRequests, []);
});

test('in every theme of the page the form body has exactly the client size', async () => {
  const themes = offeredThemes().map(([name]) => name);
  assert.ok(themes.length >= 6, 'the setup script laid out the themes');
  for (const theme of themes) {
    const { page, watch } = await openPage(browser, `${server.url}?form=window&theme=${theme}`,
      () => !!window.zelWinBounds && Ext.ComponentQuery.query('window[title=Probe]').length === 1 &&
            Ext.ComponentQuery.query('window[title=Probe]')[0].isVisible());
    const seen = await shown(page);
    assert.deepEqual({ theme, cw: seen.cw, ch: seen.ch }, { theme, cw: 300, ch: 200 });
    assert.deepEqual({ theme, footY: seen.footY }, { theme, footY: 170 });
    assert.deepEqual(watch.pageErrors, []);
    await page.close();
  }
});

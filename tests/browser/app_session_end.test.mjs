// The shipped server when a session ends under a handler that waits: the browser closes the main
// window (a forged "beforeclose": the modal window covers the real close tool) while the main
// form's "DENEME" handler waits in ZelForm1's ShowModal. The session ends, the purge ends the
// wait, and the handler is unwound instead of going on with its freed form: the server lives on
// (a sanitizer build would report the use of freed memory) and serves the next browser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from './harness.mjs';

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

const mainPageReady = () => !!window.MainForm && !!window.MainForm.ZelButton8 && window.MainForm.ZelButton8.isVisible();

// Longer than the 2 s a terminated session lingers plus the purge's 5 s period.
const PURGE_WAIT_MS = 9000;

test('closing the main window while its handler waits in ShowModal ends the session, not the server', async () => {
  const { page } = await openPage(browser, server.url, mainPageReady);
  await page.locator(`#${await page.evaluate(() => MainForm.ZelButton8.id)}`).click();
  await page.waitForFunction(() => Ext.Msg.isVisible() && Ext.Msg.msg.el.dom.innerHTML === 'Test', null,
    { timeout: 10000 });

  const answer = await page.evaluate(() => new Promise((resolve) => {
    const main = Ext.ComponentQuery.query('window[title=MainForm]')[0];
    Ext.Ajax.request({
      url: zelMethodURL('HandleEvent'),
      params: zelJoinParams(zelEventParams(main, 'beforeclose', ''), ''),
      callback: (options, success, response) => resolve({ status: response.status, text: response.responseText }),
    });
  }));
  assert.equal(answer.status, 200);
  assert.match(answer.text, /Web session terminated\./);
  await page.close();

  await new Promise((resolve) => setTimeout(resolve, PURGE_WAIT_MS));
  assert.equal(server.child.exitCode, null, await server.diagnostics());
  assert.equal(server.child.signalCode, null, await server.diagnostics());
  const health = await fetch(new URL('/health', server.url));
  assert.equal(health.status, 200);
  const next = await openPage(browser, server.url, mainPageReady);
  await next.page.close();
});

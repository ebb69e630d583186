// Blocking calls in the browser ("/?form=modal" of the test application, tests/browser_app/
// TestModalForm.h): a chain of nested modal windows closed innermost first with OK, Cancel and the
// close tool; a question asked in a window's OnShow on its very first show; a prompt with a message
// of two lines whose typed text reaches the waiting handler; markup typed into a prompt shown back
// as text; and the page's other events answered while a handler waits.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from './harness.mjs';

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

async function waitShown(page, title) {
  await page.waitForFunction((t) => {
    const w = Ext.ComponentQuery.query(`window[title=${t}]`)[0];
    return !!w && w.isVisible();
  }, title);
}

// Clicks a button of a form the page registered (window.<Form>.<Button>) with the mouse.
async function press(page, form, button) {
  const id = await page.evaluate(([f, b]) => window[f][b].id, [form, button]);
  await page.locator(`#${id}`).click();
}

async function logHas(page, entry) {
  await page.waitForFunction((e) => window.zelModalLog.includes(e), entry);
}

async function boxShows(page, text) {
  await page.waitForFunction((t) => Ext.Msg.isVisible() && Ext.Msg.msg.el.dom.innerHTML.includes(t), text);
}

async function answerBox(page, buttonId) {
  const id = await page.evaluate((b) => Ext.Msg.down(`#${b}`).id, buttonId);
  await page.locator(`#${id}`).click();
  await page.waitForFunction(() => !Ext.Msg.isVisible());
}

test('nested modal windows, a question on a first show and a prompt reach the waiting handlers', async () => {
  const { page, watch } = await openPage(browser, `${server.url}?form=modal`,
    () => !!window.ModalMain && !!window.ModalMain.Chain && window.ModalMain.Chain.isVisible());

  // Three nested modal windows.
  await press(page, 'ModalMain', 'Chain');
  await waitShown(page, 'Step1');
  await press(page, 'Step1', 'Next');
  await waitShown(page, 'Step2');
  await press(page, 'Step2', 'Next');
  await waitShown(page, 'Step3');

  // Three handlers wait; another event of the page is still answered.
  await page.evaluate(() => window.ModalMain.Ping.fireEvent('click', window.ModalMain.Ping));
  await logHas(page, 'ping:1;');

  // Innermost first: OK gives 1, Cancel 2, the close tool 0.
  await press(page, 'Step3', 'OK');
  await logHas(page, '3:1;');
  await press(page, 'Step2', 'Cancel');
  await logHas(page, '2:2;');
  const closeTool = await page.evaluate(() => Ext.ComponentQuery.query('window[title=Step1]')[0].down('tool[type=close]').id);
  await page.locator(`#${closeTool}`).click();
  await logHas(page, '1:0;');
  assert.equal(await page.evaluate(() => window.zelModalLog), 'ping:1;3:1;2:2;1:0;');
  await page.waitForFunction(() => Ext.ComponentQuery.query('window[title^=Step]').every((w) => !w.isVisible()));

  // A window whose OnShow asks a question on its very first show.
  await press(page, 'ModalMain', 'Ask');
  await boxShows(page, 'Sure?');
  await waitShown(page, 'Asker');
  await answerBox(page, 'yes');
  await logHas(page, 'asked:6;');
  await press(page, 'Asker', 'OK');
  await logHas(page, 'asker:1;');

  // A prompt with a message of two lines; the typed text comes back to the handler.
  await press(page, 'ModalMain', 'Prompt');
  await boxShows(page, 'Line one<br>Line two');
  const field = await page.evaluate(() => Ext.Msg.textField.inputEl.dom.id);
  assert.equal(await page.locator(`#${field}`).inputValue(), 'Value');
  await page.locator(`#${field}`).fill('typed here');
  await answerBox(page, 'ok');
  await logHas(page, 'prompt:1:typed here;');

  // Markup typed into a prompt comes back in a box as text: no element made, no script run.
  const typed = '<img src="x" onerror="window.zelInjected=1"><b id="zelBold">bold</b> & more';
  await press(page, 'ModalMain', 'Echo');
  await boxShows(page, 'Type anything:');
  const echoField = await page.evaluate(() => Ext.Msg.textField.inputEl.dom.id);
  await page.locator(`#${echoField}`).fill(typed);
  // The next box follows at once: the same OK button, no wait for the box to hide.
  await page.locator(`#${await page.evaluate(() => Ext.Msg.down('#ok').id)}`).click();
  await boxShows(page, 'You typed: ');
  assert.equal(await page.evaluate(() => Ext.Msg.msg.el.dom.textContent), `You typed: ${typed}`);
  assert.equal(await page.evaluate(() => Ext.Msg.msg.el.dom.querySelectorAll('*').length), 0);
  await page.waitForTimeout(200);  // an injected image would have failed to load by now
  assert.equal(await page.evaluate(() => window.zelInjected), undefined);
  assert.equal(await page.evaluate(() => document.getElementById('zelBold')), null);
  await answerBox(page, 'ok');
  await logHas(page, `echo:${typed};`);

  assert.deepEqual(watch.consoleErrors, []);
  assert.deepEqual(watch.pageErrors, []);
  assert.deepEqual(watch.failedRequests, []);
});

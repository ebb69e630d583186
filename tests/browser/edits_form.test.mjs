// Edits of a form window in the browser ("/?form=edits" of the test application): text typed into
// an edit reaches the server with the next event, a value set by the server shows in the page, an
// input mask restricts typing, and a password field hides its text.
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

// The input element of an edit of the form, as a locator.
async function input(page, name) {
  const id = await page.evaluate((n) => window.EditsForm[n].inputEl.dom.id, name);
  return page.locator(`#${id}`);
}

test('typed text reaches the server, server values show, masks restrict typing, passwords hide', async () => {
  const { page, watch } = await openPage(browser, `${server.url}?form=edits`,
    () => !!window.EditsForm && !!window.EditsForm.Send && window.EditsForm.Send.rendered &&
          !!window.EditsForm.Code.inputEl);

  await (await input(page, 'Name')).click();
  await page.keyboard.type('Ada & Co');
  await (await input(page, 'Code')).click();
  await page.keyboard.type('12x345');  // a letter where a digit belongs, and more than fits
  await (await input(page, 'Secret')).click();
  await page.keyboard.type('pw');
  assert.equal(await (await input(page, 'Code')).inputValue(), '12-34');
  assert.equal(await (await input(page, 'Secret')).getAttribute('type'), 'password');
  assert.equal(await (await input(page, 'Name')).getAttribute('type'), 'text');

  // Send runs on the server with the typed values already spread over the fields.
  await page.evaluate(() => { window.zelEditsSeen = null; });
  await page.locator(`#${await page.evaluate(() => EditsForm.Send.id)}`).click();
  await page.waitForFunction(() => !!window.zelEditsSeen);
  assert.deepEqual(await page.evaluate(() => zelEditsSeen), { name: 'Ada & Co', code: '12-34', secret: 'pw' });
  // The value the server set shows in the read-only field.
  await page.waitForFunction(() => EditsForm.Echo.inputEl.dom.value === 'Hello Ada & Co');

  // A partly typed mask reads back with blanks where the mask still waits; a change after the
  // first event reaches the server as well.
  const code = await input(page, 'Code');
  await code.click();
  await page.keyboard.press('End');
  for (let i = 0; i < 5; i += 1) await page.keyboard.press('Backspace');
  await page.keyboard.type('9');
  await (await input(page, 'Name')).click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Bob');
  await page.evaluate(() => { window.zelEditsSeen = null; });
  await page.locator(`#${await page.evaluate(() => EditsForm.Send.id)}`).click();
  await page.waitForFunction(() => !!window.zelEditsSeen);
  assert.deepEqual(await page.evaluate(() => zelEditsSeen), { name: 'Bob', code: '9 -  ', secret: 'pw' });
  await page.waitForFunction(() => EditsForm.Echo.inputEl.dom.value === 'Hello Bob');

  assert.deepEqual(watch.consoleErrors, []);
  assert.deepEqual(watch.pageErrors, []);
  assert.deepEqual(watch.failedRequests, []);
});

test('a server value older than the user\'s typing does not overwrite it', async () => {
  const { page, watch } = await openPage(browser, `${server.url}?form=edits`,
    () => !!window.EditsForm && !!window.EditsForm.Send && window.EditsForm.Send.rendered);
  const send = async () => {
    await page.evaluate(() => { window.zelEditsSeen = null; });
    await page.locator(`#${await page.evaluate(() => EditsForm.Send.id)}`).click();
    await page.waitForFunction(() => !!window.zelEditsSeen);
  };
  const name = await input(page, 'Name');
  await name.click();
  await page.keyboard.type('a');
  await send();
  assert.equal(await page.evaluate(() => EditsForm.Name.zelTaken), 1, 'the server took change 1');

  // Typed after the server took change 1: a value the server based on change 1 is older.
  await name.click();
  await page.keyboard.press('End');
  await page.keyboard.type('b');
  await page.evaluate(() => _sfv_(EditsForm.Name, 1, 'old'));
  assert.equal(await name.inputValue(), 'ab');
  await send();
  assert.equal((await page.evaluate(() => zelEditsSeen)).name, 'ab');
  assert.equal(await page.evaluate(() => EditsForm.Name.zelTaken), 2);

  // Nothing typed since the server took change 2: its value shows, and is no change of the user.
  await page.evaluate(() => _sfv_(EditsForm.Name, 2, 'server'));
  assert.equal(await name.inputValue(), 'server');
  assert.equal(await page.evaluate(() => _zelPostValue(EditsForm.Name)), '\x022\x02\x02server');
  assert.deepEqual(watch.pageErrors, []);
});

// Helpers for the browser tests of the test application (tests/browser_app): opening its page,
// clicking its buttons, waiting for its message boxes and reading the events the page posts.
import fs from 'node:fs/promises';
import path from 'node:path';
import { openPage } from './harness.mjs';

// Opens the application in a new page of browser, with the browser's cookies cleared first so that
// every test starts without the cookies of another; waits until the main window is shown.
export async function openApp(browser, server) {
  await browser.context.clearCookies();
  return openPage(browser, server.url, () => {
    const windows = window.Ext && Ext.ComponentQuery && Ext.ComponentQuery.query('window[title="zelGUI Test Application"]');
    return !!windows && windows.length === 1 && windows[0].isVisible();
  });
}

export async function clickButton(page, caption) {
  await page.locator('.x-window:not(.x-message-box) .x-btn').filter({ hasText: caption }).first().click();
}

// Waits for the message box that shows text, then closes it, so that the next one is a new box.
export async function expectMessage(page, text) {
  const box = page.locator('.x-message-box');
  await box.getByText(text, { exact: true }).waitFor();
  await box.locator('.x-btn').filter({ hasText: 'OK' }).click();
  await box.waitFor({ state: 'hidden' });
}

// The parameters of every event the page posts from now on, in the order they leave the page.
export function eventBodies(page) {
  const bodies = [];
  page.on('request', (request) => {
    if (request.method() === 'POST' && new URL(request.url()).pathname === '/HandleEvent')
      bodies.push(new URLSearchParams(request.postData() ?? ''));
  });
  return bodies;
}

// The session ID the page was given.
export async function sessionId(page) {
  return page.evaluate(() => _S_ID.replace(/^_S_ID=/, ''));
}

// The text of the server's connection log (the protocol's sequence lines), "" while there is none.
export async function connectionLog(server) {
  const folder = path.join(server.logDir, 'ConnectionLog');
  let names;
  try {
    names = (await fs.readdir(folder)).filter((n) => n.endsWith('.log')).sort();
  } catch {
    return '';
  }
  const texts = await Promise.all(names.map((n) => fs.readFile(path.join(folder, n), 'utf8')));
  return texts.join('');
}

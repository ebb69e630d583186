// Browser-test harness: starts a real zelgui-server in a throw-away folder and drives Debian's
// Chromium through playwright-core. Test files (*.test.mjs) use node's test runner and these helpers.
//
// Environment (set by tests/browser/CMakeLists.txt, overridable by hand):
//   ZEL_SERVER_BINARY  the server executable to copy and start (required)
//   ZEL_TEST_APP_BINARY the test application (tests/browser_app), for startServer({ app: 'test' })
//   ZELGUI_HOME        framework installation folder; falls back to ZEL_DEFAULT_HOME
//   ZEL_NODE_MODULES   where playwright-core is installed (default <project>/.deps/node/node_modules)
//   ZEL_CHROMIUM       the browser executable (default /usr/bin/chromium)
//   ZEL_KEEP_TEMP=1    keep the server's and the browser's temp folders for a look afterwards

import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const projectRoot = path.resolve(here, '..', '..');

const START_TIMEOUT_MS = 20000;
const STOP_TIMEOUT_MS = 10000;
const OUTPUT_LIMIT = 1 << 20;

// The server logs this once it listens; the line layout is
// "<module>: <thread>: hh:nn:ss [<context>]:HTTP Server Started. Port: <n>".
const STARTED_LINE = /\]:HTTP Server Started\. Port: (\d+)\s*$/m;

// Without the background-networking flags Chromium keeps dialling out, and this machine's closed
// network refuses every attempt.
const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export const fixturesDir = path.join(here, 'fixtures');

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function keepTemp() {
  return process.env.ZEL_KEEP_TEMP === '1';
}

async function removeTemp(dir) {
  if (keepTemp()) {
    console.log(`kept ${dir}`);
    return;
  }
  await fs.rm(dir, { recursive: true, force: true });
}

export function zelguiHome() {
  return process.env.ZELGUI_HOME || process.env.ZEL_DEFAULT_HOME || path.join(projectRoot, '.deps', 'zelgui');
}

// The themes the page offers: the [name, script] pairs of the setup script's theme list.
export function offeredThemes() {
  const list = readFileSync(path.join(zelguiHome(), 'ext-6.2.0.981', 'zel-themes.txt'), 'utf8');
  return list.split('\n').filter((l) => l.trim()).map((l) => l.trim().split(/\s+/));
}

// The integer values of the ".zelgui_theme" rule (the last one) of a theme's style sheet in
// client/css, by our names for them.
export function themeSheetMetrics(theme) {
  const file = path.join(projectRoot, 'client', 'css', theme === 'default' ? 'zel-xtheme.css' : `zel-xtheme-${theme}.css`);
  const text = readFileSync(file, 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
  const rules = [...text.matchAll(/\.zelgui_theme\s*\{([^}]*)\}/gi)];
  if (rules.length === 0) throw new Error(`${file} has no .zelgui_theme rule`);
  const values = {};
  for (const [, name, value] of rules.at(-1)[1].matchAll(/([\w-]+)\s*:\s*([^;]*);/g)) {
    values[name.toLowerCase()] = parseInt(value, 10);
  }
  return {
    header: values['window-header-height'], border: values['border-left-width'],
    bottom: values['border-bottom-width'], borderless: values['borderless-border-width'],
    menu: values['menu-band-height'], panelHeader: values['panel-header-height'],
    panelHeaderWidth: values['panel-header-width'], tab: values['tab-header-height'],
  };
}

// A stored form description ("object Name: TClass" ... "end" blocks with "Property = value" lines)
// as a tree of { name, cls, props, children }; numbers, quoted strings and True/False are read,
// anything else is kept as its text.
export function readDescription(file) {
  const root = { children: [] };
  const stack = [root];
  const value = (text) => {
    if (/^-?\d+$/.test(text)) return Number(text);
    if (/^'.*'$/.test(text)) return text.slice(1, -1).replace(/''/g, "'");
    if (/^(true|false)$/i.test(text)) return /^true$/i.test(text);
    return text;
  };
  for (const raw of readFileSync(file, 'utf8').replace(/^\uFEFF/, '').split(/\r?\n/)) {
    const line = raw.trim();
    const block = /^(?:object|inherited|inline)\s+(\w+)\s*:\s*(\w+)$/i.exec(line);
    const property = /^([\w.]+)\s*=\s*(.*)$/.exec(line);
    if (block) {
      const node = { name: block[1], cls: block[2], props: {}, children: [] };
      stack.at(-1).children.push(node);
      stack.push(node);
    } else if (/^end$/i.test(line)) {
      stack.pop();
    } else if (property) {
      stack.at(-1).props[property[1]] = value(property[2]);
    }
  }
  return root.children[0];
}

function loadPlaywright() {
  const modules = process.env.ZEL_NODE_MODULES || path.join(projectRoot, '.deps', 'node', 'node_modules');
  const require = createRequire(path.join(modules, 'noop.js'));
  return require('playwright-core');
}

// Keeps the tail of a child's output for error messages without letting it grow unbounded.
function collectOutput(stream, sink) {
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => {
    sink.text += chunk;
    if (sink.text.length > OUTPUT_LIMIT) sink.text = sink.text.slice(-OUTPUT_LIMIT);
  });
}

async function readLogs(logDir) {
  let names;
  try {
    names = await fs.readdir(logDir);
  } catch {
    return '';
  }
  const logs = names.filter((n) => /^A.*\.log$/.test(n)).sort();
  const texts = await Promise.all(logs.map((n) => fs.readFile(path.join(logDir, n), 'utf8')));
  return texts.join('');
}

function waitForExit(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}

// A running server in its own start folder. Use startServer() to get one.
class TestServer {
  constructor(dir, child, output) {
    this.dir = dir;
    this.child = child;
    this.output = output;
    this.port = 0;
    this.url = '';
  }

  get logDir() {
    return path.join(this.dir, 'log');
  }

  async log() {
    return readLogs(this.logDir);
  }

  async waitUntilStarted() {
    const deadline = Date.now() + START_TIMEOUT_MS;
    while (Date.now() < deadline) {
      const match = STARTED_LINE.exec(await this.log());
      if (match) {
        this.port = Number(match[1]);
        this.url = `http://127.0.0.1:${this.port}/`;
        return;
      }
      if (this.child.exitCode !== null || this.child.signalCode !== null) {
        throw new Error(`server exited (${this.child.exitCode ?? this.child.signalCode}) before it started\n${await this.diagnostics()}`);
      }
      await sleep(100);
    }
    throw new Error(`server did not log "HTTP Server Started" within ${START_TIMEOUT_MS} ms\n${await this.diagnostics()}`);
  }

  async diagnostics() {
    return `--- server output ---\n${this.output.text}\n--- server log ---\n${await this.log()}`;
  }

  // SIGTERM, then SIGKILL after a grace period. Throws when the server had to be killed or
  // reported a sanitizer error, so that such faults fail the test that started it.
  async stop() {
    let killed = false;
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGTERM');
      if (!(await waitForExit(this.child, STOP_TIMEOUT_MS))) {
        killed = true;
        this.child.kill('SIGKILL');
        await waitForExit(this.child, STOP_TIMEOUT_MS);
      }
    }
    const sanitizerReport = /ERROR: (Address|Thread|Leak)Sanitizer|runtime error:/.test(this.output.text);
    const problem = killed ? `server ignored SIGTERM for ${STOP_TIMEOUT_MS} ms and was killed`
      : sanitizerReport ? 'server reported a sanitizer error' : '';
    const details = problem ? await this.diagnostics() : '';
    await removeTemp(this.dir);
    if (problem) throw new Error(`${problem}\n${details}`);
  }
}

// The environment variable naming each server a test can start.
const SERVER_BINARIES = { server: 'ZEL_SERVER_BINARY', test: 'ZEL_TEST_APP_BINARY' };

// Copies the server binary into a fresh temp folder (its start folder), puts the named fixture
// files (paths relative to tests/browser/fixtures/) into files/, starts it on a free port and
// waits until it listens. app 'test' starts the test application instead of the shipped server.
export async function startServer({ files = [], args = [], app = 'server' } = {}) {
  const variable = SERVER_BINARIES[app];
  if (!variable) throw new Error(`unknown server application '${app}'`);
  const binary = process.env[variable];
  if (!binary) throw new Error(`${variable} is not set`);
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'zel-server-'));
  const exe = path.join(dir, path.basename(binary));
  await fs.copyFile(binary, exe);
  await fs.chmod(exe, 0o755);
  await fs.mkdir(path.join(dir, 'files'));
  for (const name of files) {
    const target = path.join(dir, 'files', name);
    await fs.mkdir(path.dirname(target), { recursive: true });
    await fs.copyFile(path.join(fixturesDir, name), target);
  }

  const child = spawn(exe, ['/port=0', ...args], {
    cwd: dir,
    env: { ...process.env, ZELGUI_HOME: zelguiHome() },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output = { text: '' };
  collectOutput(child.stdout, output);
  collectOutput(child.stderr, output);
  const server = new TestServer(dir, child, output);
  try {
    await server.waitUntilStarted();
  } catch (error) {
    await server.stop().catch(() => {});
    throw error;
  }
  return server;
}

// Starts Chromium with a fresh profile folder; close() also removes that folder.
export async function launchBrowser() {
  const { chromium } = loadPlaywright();
  const profile = await fs.mkdtemp(path.join(os.tmpdir(), 'zel-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.ZEL_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: CHROMIUM_ARGS,
    });
  } catch (error) {
    await removeTemp(profile);
    throw error;
  }
  return {
    context,
    newPage: () => context.newPage(),
    close: async () => {
      await context.close();
      await removeTemp(profile);
    },
  };
}

// Opens url in a new page that is watched from the start and waits until ready() holds in the
// page. A time-out names what went wrong on the page, which is usually the real cause.
export async function openPage(browser, url, ready = () => true, timeout = 15000) {
  const page = await browser.newPage();
  const watch = watchPage(page);
  try {
    await page.goto(url);
    await page.waitForFunction(ready, null, { timeout });
  } catch (error) {
    const problems = watch.problems().join('\n') || '(none recorded)';
    throw new Error(`${error.message}\npage problems:\n${problems}`, { cause: error });
  }
  return { page, watch };
}

// Records what went wrong on a page: console errors, uncaught exceptions, requests that failed
// and responses with an error status. `responses` keeps every response by URL.
export function watchPage(page) {
  const watch = { consoleErrors: [], pageErrors: [], failedRequests: [], responses: new Map() };
  page.on('console', (msg) => {
    if (msg.type() === 'error') watch.consoleErrors.push(msg.text());
  });
  page.on('pageerror', (error) => watch.pageErrors.push(String(error)));
  page.on('requestfailed', (request) => {
    watch.failedRequests.push(`${request.url()}: ${request.failure()?.errorText}`);
  });
  page.on('response', (response) => {
    watch.responses.set(response.url(), response);
    if (response.status() >= 400) watch.failedRequests.push(`${response.url()}: HTTP ${response.status()}`);
  });
  watch.problems = () => [...watch.consoleErrors, ...watch.pageErrors, ...watch.failedRequests];
  return watch;
}

// Helpers for running server nodes behind HAProxy: the shipped configuration (deploy/haproxy.cfg)
// with its listening address and server lines replaced, HAProxy started in the foreground on a
// free loopback port, and the event requests of the test application spoken over plain HTTP.
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const deployDir = path.resolve(here, '..', '..', 'deploy');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The shipped configuration for these nodes ({ tag: port }) on 127.0.0.1:port. The global
// section (system log) is left out: the test's HAProxy runs in the foreground without one.
export async function balancerConfig(port, nodes) {
  const shipped = await fs.readFile(path.join(deployDir, 'haproxy.cfg'), 'utf8');
  const servers = Object.entries(nodes).map(([tag, p]) => `    server ${tag} 127.0.0.1:${p}`).join('\n');
  const config = shipped
    .replace(/^global\n(?: .*\n)*/m, '')
    .replace(/^\s*log global\n/m, '')
    .replace(/^(\s*)bind .*$/m, `$1bind 127.0.0.1:${port}`)
    .replace(/^(?:\s*server .*\n?)+/m, `${servers}\n`);
  if (!config.includes(`bind 127.0.0.1:${port}`) || !config.includes(servers))
    throw new Error('deploy/haproxy.cfg no longer has the bind and server lines this test replaces');
  return config;
}

// HAProxy with the shipped configuration in front of nodes; stop() ends it.
export async function startBalancer(nodes) {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'zel-haproxy-'));
  const port = await freePort();
  const file = path.join(dir, 'haproxy.cfg');
  await fs.writeFile(file, await balancerConfig(port, nodes));
  const child = spawn('haproxy', ['-db', '-f', file], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const url = `http://127.0.0.1:${port}/`;
  const balancer = {
    url,
    output: () => output,
    stop: async () => {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await exited;
      }
      await fs.rm(dir, { recursive: true, force: true });
    },
  };
  // Ready once it answers the health check through to a node.
  for (let i = 0; i < 100; i++) {
    if (child.exitCode !== null) break;
    try {
      if ((await fetch(url + 'health')).status === 200) return balancer;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  await balancer.stop();
  throw new Error(`HAProxy did not come up:\n${output}`);
}

// Keep-alive connections of one client address (a loopback address: 127.0.0.1 to 127.255.255.254).
const agents = new Map();
function agentOf(from) {
  if (!agents.has(from)) agents.set(from, new http.Agent({ keepAlive: true, localAddress: from }));
  return agents.get(from);
}

// One request from the client address from; resolves to { status, text }.
export function request(url, { from = '127.0.0.1', method = 'GET', headers = {}, body = '' } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method, headers, agent: agentOf(from), localAddress: from }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });
}

// A session of the test application created through url by the client at address from: its ID,
// its node (the ID's tag), the node's URL segment and the object name of its "Hello" button.
export async function newSession(url, from = '127.0.0.1') {
  const { status, text: page } = await request(url, { from });
  if (status !== 200) throw new Error(`first page: HTTP ${status}: ${page}`);
  const id = /_S_ID="_S_ID=([^"]+)"/.exec(page)?.[1];
  const base = /zelVars\._baseURL="([^"]+)"/.exec(page)?.[1];
  const hello = /Obj=(\w+)&Evt=click/.exec(page)?.[1];
  if (!id || !base || !hello) throw new Error(`first page without ID, base URL or button:\n${page.slice(0, 2000)}`);
  return { id, node: id.split('-')[0], base, hello, from, seq: 0, runs: 0 };
}

// Posts a click on the session's "Hello" button to target (default: the session's own URL), as
// the client runtime does: the ID in the body only. Returns { status, text }.
export async function postHello(url, session, target = null) {
  const body = new URLSearchParams({
    Ajax: '1', IsEvent: '1', Obj: session.hello, Evt: 'click', _S_ID: session.id,
    _seq_: session.seq.toString(16).toUpperCase(),
  }).toString();
  const response = await request(new URL(target ?? `${session.base}HandleEvent`, url), {
    from: session.from,
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body,
  });
  if (response.status === 200) session.seq++;
  return response;
}

// count requests to path from the client address from that never finish: each sends its head and
// the first bytes of a long body, then nothing. closed() tells how many connections the other
// side has closed meanwhile; end() closes the rest.
export async function holdSlowRequests(url, path, count, from) {
  const { hostname, port } = new URL(url);
  const head = `POST ${path} HTTP/1.1\r\nHost: ${hostname}:${port}\r\n` +
    'Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\nAjax=1&';
  let closed = 0;
  const sockets = await Promise.all(Array.from({ length: count }, () => new Promise((resolve) => {
    const socket = net.connect({ host: hostname, port: Number(port), localAddress: from }, () => {
      socket.write(head);
      resolve(socket);
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      closed++;
      resolve(socket);
    });
  })));
  return {
    closed: () => closed,
    end: () => { for (const socket of sockets) socket.destroy(); },
  };
}

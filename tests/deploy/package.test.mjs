// The Debian package: built by CPack from this build folder (the configuration `make package`
// uses), unpacked with dpkg -x into a temp folder, its server started there on a free port with its
// data in a folder of its own; it serves its first page and the client files the page names.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let temp;
let server;

after(async () => {
  if (server && server.exitCode === null && server.signalCode === null) {
    const exited = new Promise((resolve) => server.once('exit', resolve));
    server.kill('SIGTERM');
    await exited;
  }
  if (temp && process.env.ZEL_KEEP_TEMP !== '1') await fs.rm(temp, { recursive: true, force: true });
});

async function logText(folder) {
  try {
    const names = (await fs.readdir(folder)).filter((n) => n.endsWith('.log')).sort();
    return (await Promise.all(names.map((n) => fs.readFile(path.join(folder, n), 'utf8')))).join('');
  } catch {
    return '';
  }
}

test('the package builds, unpacks and its server serves its first page', async () => {
  const buildDir = process.env.ZEL_BUILD_DIR;
  assert.ok(buildDir, 'ZEL_BUILD_DIR is not set');
  temp = await fs.mkdtemp(path.join(os.tmpdir(), 'zel-package-'));
  const out = path.join(temp, 'out');
  // The library dependencies of this build's sanitizer binary say nothing about the released one,
  // and working them out takes dpkg-shlibdeps minutes on a busy machine: left out here.
  await run('cpack', ['-G', 'DEB', '-B', out, '-D', 'CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF'],
            { cwd: buildDir, maxBuffer: 1 << 24 });
  const debs = (await fs.readdir(out)).filter((n) => n.endsWith('.deb'));
  assert.equal(debs.length, 1, debs.join(' '));
  const deb = path.join(out, debs[0]);

  const { stdout: control } = await run('dpkg-deb', ['-f', deb]);
  assert.match(control, /^Package: zelgui$/m);
  assert.match(control, /^Depends: adduser/m);
  const { stdout: postinst } = await run('dpkg-deb', ['-I', deb, 'postinst']);
  assert.match(postinst, /adduser --system --group .* zelgui/);

  const root = path.join(temp, 'root');
  await run('dpkg', ['-x', deb, root]);
  for (const file of ['usr/lib/zelgui/zelgui-server', 'usr/lib/systemd/system/zelgui@.service',
                      'usr/share/doc/zelgui/haproxy.cfg', 'usr/share/doc/zelgui/README.md',
                      'usr/share/zelgui/ext-6.2.0.981/ext-all.js', 'usr/share/zelgui/zel/ext-sync-min.js',
                      'usr/share/zelgui/zel/jQuery/jquery-1.11.2.min.js', 'etc/zelgui', 'var/lib/zelgui'])
    await fs.access(path.join(root, file));
  const unit = await fs.readFile(path.join(root, 'usr/lib/systemd/system/zelgui@.service'), 'utf8');
  assert.match(unit, /^User=zelgui$/m);
  assert.match(unit, /^ExecStart=\/usr\/lib\/zelgui\/zelgui-server \/mode=service /m);

  // Started as the unit starts it, with the folders moved into the temp folder.
  const state = path.join(temp, 'state');
  await fs.mkdir(state);
  server = spawn(path.join(root, 'usr/lib/zelgui/zelgui-server'),
                 ['/mode=service', '/nodetag=p1', `/root=${state}`, '/port=0'], {
    env: { ...process.env, ZELGUI_HOME: path.join(root, 'usr/share/zelgui') + '/' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  server.stdout.on('data', (d) => { output += d; });
  server.stderr.on('data', (d) => { output += d; });
  let port = 0;
  for (let i = 0; i < 200 && !port; i++) {
    const match = /\]:HTTP Server Started\. Port: (\d+)\s*$/m.exec(await logText(path.join(state, 'log')));
    if (match) port = Number(match[1]);
    else if (server.exitCode !== null) break;
    else await sleep(100);
  }
  assert.ok(port, `the packaged server did not start:\n${output}\n${await logText(path.join(state, 'log'))}`);

  const url = `http://127.0.0.1:${port}/`;
  const page = await (await fetch(url)).text();
  assert.match(page, /_S_ID="_S_ID=p1-/);
  const scripts = [...page.matchAll(/src="([^"]+\.js)"/g)].map((m) => m[1]);
  assert.ok(scripts.some((s) => s.includes('ext-all')), page.slice(0, 2000));
  for (const script of scripts) assert.equal((await fetch(new URL(script, url))).status, 200, script);
  assert.equal((await fetch(url + 'health')).status, 200);
});

// What every browser test needs: ddhost serve on a free loopback port with the component
// registered in a scratch registry, and Debian's chromium with a fresh profile.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const ddhost = process.env.DDHOST || resolve(here, '../../build/ddhost');
export const ddsim = process.env.DDSIM || resolve(here, '../../build/ddsim');
export const artifacts = process.env.E2E_ARTIFACTS || resolve(here, '../../build/e2e-artifacts');

// Starts `ddhost GLOBAL... serve --port 0 ARGS...`; resolves once it prints the address it serves.
export async function startServe(args = [], global = []) {
  const scratch = mkdtempSync(join(tmpdir(), 'ddhost-serve-'));
  const env = { ...process.env, QBX_REGISTRY: join(scratch, 'registry.txt'), HOME: scratch };
  execFileSync(ddhost, ['register'], { env, stdio: 'ignore' });
  const child = spawn(ddhost, [...global, 'serve', '--port', '0', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
  let stdout = '';
  const url = await new Promise((found, failed) => {
    const timer = setTimeout(() => failed(new Error('ddhost serve printed no address within 60 s: ' + stderr)), 60000);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const match = /^serving on (http:\/\/\S+\/)$/m.exec(stdout);
      if (match) {
        clearTimeout(timer);
        found(match[1]);
      }
    });
    exited.then(({ code }) => failed(new Error(`ddhost serve ended with ${code}: ${stderr}`)));
  });
  return {
    url,
    scratch,
    // What it printed so far.
    stdout: () => stdout,
    // Ends the server as a user does (SIGTERM) and resolves with its exit code and stderr.
    async stop() {
      child.kill('SIGTERM');
      const { code } = await exited;
      rmSync(scratch, { recursive: true, force: true });
      return { code, stderr };
    },
  };
}

// Starts `ddsim --port 0 ARGS...`; resolves with the process and its hart-ip:// address.
export async function startSimulator(args = []) {
  const child = spawn(ddsim, ['--port', '0', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise((found, failed) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /ddsim listening on (\S+):(\d+)/.exec(out);
      if (match) found(`hart-ip://127.0.0.1:${match[2]}`);
    });
    child.on('exit', (code) => failed(new Error(`ddsim ended with ${code}`)));
  });
  return { child, address };
}

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'ddhost-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1400, height: 900 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export async function screenshot(page, name) {
  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: join(artifacts, name + '.png'), fullPage: true });
}

// ddhost serve (`serveArgs` after `serve`, `global` before it) and a browser page open on it.
export async function openPage(serveArgs = [], global = []) {
  const server = await startServe(serveArgs, global);
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  await page.goto(server.url);
  return { server, browser, page };
}

// ddsim with `simulatorArgs`, and a page on ddhost serve --device with it.
export async function openDevicePage(simulatorArgs = [], serveArgs = []) {
  const { child: simulator, address: device } = await startSimulator(simulatorArgs);
  return { simulator, device, ...(await openPage(serveArgs, ['--device', device])) };
}

// Closes what openPage or openDevicePage opened; the server must end with exit 0.
export async function closePage({ browser, server, simulator }) {
  await browser?.close();
  if (server) assert.equal((await server.stop()).code, 0);
  simulator?.kill('SIGTERM');
}

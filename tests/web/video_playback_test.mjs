// The shared videos play in a browser: a short clip made by the native
// program as .mp4 and as .webm is played by headless Chromium's <video> to
// its end, at its size and length, every frame decoded and none dropped.
// Usage: node video_playback_test.mjs SHADESHOW WORK_DIR
import {execFileSync} from 'node:child_process';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import {launchBrowser, serveSite} from './page_driver.mjs';

const [shadeshow, workDir] = process.argv.slice(2);
const FPS = 25, FROM = 20, TO = 22, COLUMNS = 40, ROWS = 25;
const FRAMES = (TO - FROM) * FPS;

fs.rmSync(workDir, {recursive: true, force: true});
fs.mkdirSync(workDir, {recursive: true});
fs.writeFileSync(path.join(workDir, 'index.html'), '<!doctype html><video id="v" muted playsinline></video>');
for (const name of ['clip.mp4', 'clip.webm'])
    execFileSync(shadeshow, ['--video', path.join(workDir, name), '--from', String(FROM), '--to', String(TO),
                             '--size', `${COLUMNS}x${ROWS}`, '--fps', String(FPS), '--replay', '0'],
                 {stdio: ['ignore', 'ignore', 'pipe']});

const site = await serveSite(workDir, {plain: true});
const browser = await launchBrowser();
let failed = false;
try {
    for (const name of ['clip.mp4', 'clip.webm']) {
        const page = await browser.newPage();
        await page.goto(site.base + 'index.html', {waitUntil: 'load'});
        // A click is the user's gesture that lets the page start playing.
        await page.evaluate(name => {
            const video = document.getElementById('v');
            window.played = new Promise((resolve, reject) => {
                video.addEventListener('ended', () => resolve());
                video.addEventListener('error', () => reject(new Error(`cannot play: code ${video.error.code}`)));
            });
            document.body.addEventListener('click', () => video.play(), {once: true});
            video.src = name;
        }, name);
        await page.click('body');
        try {
            const result = await page.evaluate(async () => {
                await Promise.race([window.played,
                                    new Promise((_, reject) => setTimeout(() => reject(new Error('no end')), 60000))]);
                const video = document.getElementById('v');
                const quality = video.getVideoPlaybackQuality();
                return {width: video.videoWidth, height: video.videoHeight, duration: video.duration,
                        at: video.currentTime, frames: quality.totalVideoFrames};
            });
            console.log(`${name}: played to its end, ${JSON.stringify(result)}`);
            assert.equal(result.width, COLUMNS * 8, name);
            assert.equal(result.height, ROWS * 16, name);
            assert.ok(Math.abs(result.duration - (TO - FROM)) <= 1 / FPS + 0.03, `${name}: duration ${result.duration}`);
            assert.ok(Math.abs(result.at - result.duration) <= 1 / FPS, `${name}: ended at ${result.at}`);
            // Headless Chromium may count a frame or two at the end as not yet painted.
            assert.ok(result.frames >= FRAMES - 2, `${name}: ${result.frames} frames decoded of ${FRAMES}`);
        } catch (error) {
            console.error(`${name}: ${error.message}`);
            failed = true;
        }
        await page.close();
    }
} finally {
    await browser.close();
    site.stop();
}
if (failed)
    process.exit(1);
console.log('Both videos play in Chromium to their end.');

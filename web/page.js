// The page around the show: the title card, the start button (browsers play
// sound only after a gesture), one show frame per animation frame painted on
// the canvas, the song as one Web Audio buffer started with the picture,
// fullscreen, and Escape or Stop for the fade-out.
//
// Query options: size=fit|COLSxROWS, cells=shade|half, colors=16|truecolor,
// and for tests clock=simulated (40 ms of show time a frame) with
// pauseAt=MS,MS (the show waits at those times until shadeshowResume()).
'use strict';

const CELL_WIDTH = 8, CELL_HEIGHT = 16;
const FADE_SECONDS = 2;  // the picture's fade-out: 200 steps of 10 ms
const options = new URLSearchParams(location.search);
const fixedSize = /^(\d+)x(\d+)$/.exec(options.get('size') || '');
const simulated = options.get('clock') === 'simulated';
const pauses = (options.get('pauseAt') || '').split(',').filter(Boolean).map(Number).sort((a, b) => a - b);

const screen = document.getElementById('screen');
const painter = screen.getContext('2d');
const startButton = document.getElementById('start');
const status = document.getElementById('status');

// What tests read: frames shown, the song buffer, where the show is.
// workMs: milliseconds spent computing and painting frames.
const shadeshow = window.shadeshow = {frames: 0, workMs: 0, phase: 0, showTime: 0, paused: null, audio: null, song: null};
let show = null, audio = null, gain = null, source = null;

function grid()
{
    if (fixedSize)
        return [Number(fixedSize[1]), Number(fixedSize[2])];
    const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
    return [clamp(Math.floor(innerWidth / CELL_WIDTH), 20, 400), clamp(Math.floor(innerHeight / CELL_HEIGHT), 10, 150)];
}

// The song's 16-bit stereo samples as the buffer the audio graph plays.
function songBuffer(sampleCount)
{
    const samples = new Int16Array(show.HEAP16.buffer, show._shadeshow_song(), sampleCount * 2);
    const buffer = new AudioBuffer({length: sampleCount, numberOfChannels: 2, sampleRate: 44100});
    const left = new Float32Array(sampleCount), right = new Float32Array(sampleCount);
    for (let i = 0; i < sampleCount; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
    }
    buffer.copyToChannel(left, 0);
    buffer.copyToChannel(right, 1);
    return buffer;
}

function startSong()
{
    source = new AudioBufferSourceNode(audio, {buffer: shadeshow.song});
    source.connect(gain);
    source.start();
    return true;
}

function stopSong()
{
    if (source)
        source.stop();
    source = null;
}

function paint()
{
    const width = show._shadeshow_width(), height = show._shadeshow_height();
    if (width === 0)
        return;
    if (screen.width !== width || screen.height !== height) {
        screen.width = width;
        screen.height = height;
    }
    const pixels = new Uint8ClampedArray(show.HEAPU8.buffer, show._shadeshow_pixels(), width * height * 4);
    painter.putImageData(new ImageData(pixels, width, height), 0, 0);
}

function fadeSong()
{
    gain.gain.setValueAtTime(gain.gain.value, audio.currentTime);
    gain.gain.linearRampToValueAtTime(0, audio.currentTime + FADE_SECONDS);
}

function frame()
{
    if (simulated && pauses.length > 0 && shadeshow.showTime >= pauses[0]) {
        shadeshow.paused = pauses.shift();
        return;
    }
    const began = performance.now();
    const phase = show._shadeshow_frame();
    shadeshow.showTime = show._shadeshow_show_time();
    shadeshow.frames += 1;
    paint();
    shadeshow.workMs += performance.now() - began;
    if (phase === 2 && shadeshow.phase !== 2)
        fadeSong();
    shadeshow.phase = phase;
    if (phase === 3) {
        end();
        return;
    }
    requestAnimationFrame(frame);
}

window.shadeshowResume = () => {
    shadeshow.paused = null;
    requestAnimationFrame(frame);
};

function end()
{
    document.getElementById('controls').hidden = true;
    screen.hidden = true;
    document.getElementById('card').hidden = false;
    document.title = 'shadeshow';
    startButton.textContent = 'Again';
    startButton.disabled = false;
    startButton.onclick = () => location.reload();
    if (document.fullscreenElement)
        document.exitFullscreen();
}

async function start()
{
    startButton.disabled = true;
    audio = shadeshow.audio = new AudioContext();
    gain = new GainNode(audio);
    gain.connect(audio.destination);
    await audio.resume();
    document.getElementById('card').hidden = true;
    screen.hidden = false;
    document.getElementById('controls').hidden = false;
    show._shadeshow_screen(...grid());
    const [columns, rows] = fixedSize ? grid() : [0, 0];
    const cells = options.get('cells') === 'half' ? 1 : 0;
    const trueColour = options.get('colors') === '16' ? 0 : 1;
    show._shadeshow_begin(columns, rows, cells, trueColour, simulated ? 1 : 0);
    requestAnimationFrame(frame);
}

function escape()
{
    if (show && shadeshow.frames > 0)
        show._shadeshow_escape();
}

async function load()
{
    try {
        show = await createShadeshow({startSong, stopSong});
        // Let the card show "Preparing…" before the long synthesis.
        await new Promise(resolve => setTimeout(resolve, 0));
        const sampleCount = show._shadeshow_prepare();
        shadeshow.song = songBuffer(sampleCount);
        startButton.textContent = 'Start';
        startButton.disabled = false;
        startButton.onclick = start;
    } catch (error) {
        status.textContent = 'The show cannot run in this browser: ' + error;
        throw error;
    }
}

addEventListener('keydown', event => {
    if (event.key === 'Escape')
        escape();
});
addEventListener('resize', () => {
    if (show && !fixedSize)
        show._shadeshow_screen(...grid());
});
document.getElementById('stop').onclick = escape;
document.getElementById('fullscreen').onclick = () => {
    if (document.fullscreenElement)
        document.exitFullscreen();
    else
        document.documentElement.requestFullscreen();
};
load();

// The page around the show: the title card with the site's shows to pick
// from (shows.json; only the picked one's blob is fetched), the start button (browsers play
// sound only after a gesture), one show frame per animation frame painted on
// the canvas, the song as one Web Audio buffer started with the picture,
// fullscreen, the player's keys and control bar (player_bar.js), and Escape,
// q or Stop for the fade-out. `#t=77` or `#t=tunnel` in the address starts at
// that time or chapter. The fade's length, the thread limit, the phases and
// the keys are the module's (shadeshow_constants), read once.
//
// Query options: show=NAME (one of the site's shows; default the first),
// size=COLSxROWS|fit (default: cells as large as the frame
// budget needs), cells=shade|half, colors=16|truecolor, paint=webgl2|2d (the
// painter, whatever the browser has), content=FILE (a compiled show of this
// site instead of the listed ones; one dropped on the card plays too),
// threads=N (1 to the module's limit; 1 loads the single-thread module), maxFps=N (1 to 1000, 0 for
// none; default 60), and for tests clock=simulated (40 ms of show time a
// frame) with pauseAt=MS,MS (the show waits at those times until
// shadeshowResume()).
import {makePainter} from './paint.js';
import {GridChooser, gridFor} from './grid.js';
import {PlayerBar, playerKeyCode, timeFromAddress} from './player_bar.js';
import {addressForShow, showFromAddress, showSummary} from './show_choice.js';

const GRID_NOTE_MS = 2500;
const options = new URLSearchParams(location.search);
const fixedSize = /^(\d+)x(\d+)$/.exec(options.get('size') || '');
const fitSize = options.get('size') === 'fit';
const simulated = options.get('clock') === 'simulated';
const pauses = (options.get('pauseAt') || '').split(',').filter(Boolean).map(Number).sort((a, b) => a - b);
// One core is left to the browser, which rasterises and composites every
// frame on threads of its own: on two cores a second show thread only
// competes with it (measured: a coarser grid at a lower frame rate).
const threadsAsked = Number(options.get('threads')) || (navigator.hardwareConcurrency || 1) - 1;
const threads = Math.max(1, Math.floor(threadsAsked));  // capped by the module's limit once it is loaded
const threaded = threads > 1 && window.crossOriginIsolated === true;
const maxFps = options.has('maxFps') ? Number(options.get('maxFps')) : 60;

const startButton = document.getElementById('start');
const status = document.getElementById('status');
const gridNote = document.getElementById('grid');
const showList = document.getElementById('shows');

// What tests and the measuring script read: frames shown, where the time
// went, the song buffer, where the show is, the grid and how it is painted.
const shadeshow = window.shadeshow = {
    frames: 0, workMs: 0, paintMs: 0, phaseMs: [0, 0, 0, 0], phase: null, showTime: 0, paused: null,
    audio: null, song: null, columns: 0, rows: 0, paint: null, module: null, threads: threaded ? threads : 1,
    interval: 1000 / 60, read: null, constants: null, shows: [],
};
let show = null, painter = null, audio = null, gain = null, source = null, chooser = null, bar = null;
let shownPictures = 0, lastFrameAt = 0, noteTimer = 0;
let constants = null, phases = null;
let asked = 0;  // counts the shows asked for: one overtaken by a later one is dropped

function loadScript(url)
{
    return new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = url;
        script.onload = resolve;
        script.onerror = () => reject(new Error('cannot load ' + url));
        document.head.append(script);
    });
}

// The display's frame interval from animation frame timestamps while the
// card waits: the median gap, which a stray slow frame cannot move.
function measureInterval()
{
    const gaps = [];
    let last = 0;
    const tick = at => {
        if (last > 0)
            gaps.push(at - last);
        last = at;
        if (shadeshow.frames === 0 && gaps.length < 120)
            requestAnimationFrame(tick);
        if (gaps.length >= 10) {
            const sorted = gaps.slice().sort((a, b) => a - b);
            shadeshow.interval = sorted[sorted.length >> 1];
        }
    };
    requestAnimationFrame(tick);
}

function screenGrid()
{
    if (fixedSize)
        return [Number(fixedSize[1]), Number(fixedSize[2])];
    return gridFor(innerWidth, innerHeight, chooser ? chooser.scale : 1);
}

function noteGrid()
{
    if (shadeshow.columns === show._shadeshow_columns() && shadeshow.rows === show._shadeshow_rows())
        return;
    shadeshow.columns = show._shadeshow_columns();
    shadeshow.rows = show._shadeshow_rows();
    gridNote.textContent = `${shadeshow.columns} × ${shadeshow.rows}`;
    gridNote.hidden = false;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => { gridNote.hidden = true; }, GRID_NOTE_MS);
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

// From the start, or `frames` frames from frame `first` on.
function startSong(frames, first)
{
    stopSong();
    source = new AudioBufferSourceNode(audio, {buffer: shadeshow.song});
    source.connect(gain);
    if (first === undefined)
        source.start();
    else
        source.start(0, first / 44100, frames / 44100);
    return true;
}

function stopSong()
{
    if (source)
        source.stop();
    source = null;
}

// The module holds the song while the viewer pauses or mutes.
function holdSong(held)
{
    if (held)
        audio.suspend();
    else
        audio.resume();
}

function fadeSong()
{
    gain.gain.setValueAtTime(gain.gain.value, audio.currentTime);
    gain.gain.linearRampToValueAtTime(0, audio.currentTime + constants.fadeMs / 1000);
}

function paint()
{
    const began = performance.now();
    const pictures = show._shadeshow_pictures();
    if (pictures !== shownPictures) {
        shownPictures = pictures;
        painter.upload();
        noteGrid();
    }
    painter.draw();
    shadeshow.paintMs += performance.now() - began;
}

// With a cap, an animation frame that comes early is skipped; a little
// slack keeps a 60 Hz cap from dropping frames of a 60 Hz display.
function due(at)
{
    if (simulated || !(maxFps > 0))
        return true;
    if (lastFrameAt > 0 && at - lastFrameAt < 1000 / maxFps - 2)
        return false;
    lastFrameAt = at;
    return true;
}

function frame(at)
{
    if (simulated && pauses.length > 0 && shadeshow.showTime >= pauses[0]) {
        shadeshow.paused = pauses.shift();
        return;
    }
    if (!due(at)) {
        requestAnimationFrame(frame);
        return;
    }
    const began = performance.now();
    const phase = show._shadeshow_frame();
    shadeshow.showTime = show._shadeshow_show_time();
    shadeshow.frames += 1;
    paint();
    bar.update(shadeshow.showTime);
    const work = performance.now() - began;
    shadeshow.workMs += work;
    for (let i = 0; i < 4; ++i)
        shadeshow.phaseMs[i] = show._shadeshow_phase_ms(i);
    // A paused frame only shows the held picture again: its work says nothing
    // of a pass's, and a finer grid would draw the held picture anew.
    if (chooser && phase === phases.flight && !show._shadeshow_paused() && chooser.observe(work, began))
        show._shadeshow_screen(...screenGrid());
    if (phase === phases.fade && shadeshow.phase !== phases.fade)
        fadeSong();
    shadeshow.phase = phase;
    if (phase === phases.over) {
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
    painter.canvas.hidden = true;
    gridNote.hidden = true;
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
    painter.canvas.hidden = false;
    document.getElementById('controls').hidden = false;
    if (!fixedSize && !fitSize)
        chooser = new GridChooser(shadeshow.interval, performance.now(),
                                  scale => gridFor(innerWidth, innerHeight, scale).reduce((a, b) => a * b));
    show._shadeshow_screen(...screenGrid());
    const [columns, rows] = fixedSize ? screenGrid() : [0, 0];
    const cells = options.get('cells') === 'half' ? 1 : 0;
    const trueColour = options.get('colors') === '16' ? 0 : 1;
    show._shadeshow_begin(columns, rows, cells, trueColour, simulated ? 1 : 0, shadeshow.threads,
                          painter.packed ? 1 : 0);
    bar = shadeshow.bar = new PlayerBar(show, document.getElementById('controls'), constants.keys);
    const asked = timeFromAddress(location.hash, bar.chapters);
    if (asked !== null)
        bar.seek(asked);
    requestAnimationFrame(frame);
}

function escape()
{
    if (show && shadeshow.frames > 0)
        show._shadeshow_escape();
}

// The content named in the address: a file of this site.
function contentAddress()
{
    const named = options.get('content');
    const url = new URL(named, location.href);
    if (url.origin !== location.origin)
        throw new Error(`content must name a file of this site, not '${named}'`);
    return url;
}

// The site's shows; a site without the list has its first show only.
async function fetchShows()
{
    const response = await fetch('shows.json');
    if (!response.ok)
        return [{name: 'tour', file: 'content.bin', ms: 0, chapters: []}];
    return response.json();
}

async function fetchContent(url)
{
    const response = await fetch(url);
    if (!response.ok)
        throw new Error(`${url.pathname}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
}

// A module with the content loaded, its song synthesised and its tree
// built, or the loader's message.
async function prepare(content)
{
    const instance = await createShadeshow({startSong, stopSong, holdSong});
    // Let the card show what is going on before the long synthesis.
    await new Promise(resolve => setTimeout(resolve, 0));
    const blob = instance._malloc(content.length);
    instance.HEAPU8.set(content, blob);
    const sampleCount = instance._shadeshow_prepare(blob, content.length);
    if (sampleCount === 0)
        return {error: instance.UTF8ToString(instance._shadeshow_error())};
    return {instance, sampleCount};
}

function ready(instance, sampleCount)
{
    show = instance;
    if (!constants) {
        constants = shadeshow.constants = JSON.parse(show.UTF8ToString(show._shadeshow_constants()));
        phases = constants.phases;
        shadeshow.phase = phases.ready;
        shadeshow.threads = threaded ? Math.min(threads, constants.maxThreads) : 1;
    }
    if (!painter) {
        painter = makePainter(document.getElementById('screen'), show, options.get('paint'));
        shadeshow.paint = painter.name;
        shadeshow.read = () => painter.read();
    }
    painter.show = show;
    shadeshow.song = songBuffer(sampleCount);
    shadeshow.songSamples = () => new Int16Array(show.HEAP16.buffer, show._shadeshow_song(), shadeshow.song.length * 2);
    startButton.textContent = 'Start';
    startButton.disabled = false;
    startButton.onclick = start;
}

function refuse(message)
{
    status.textContent = message;
    if (!show)
        startButton.textContent = 'Cannot start';
}

// The card's list: a choice per show, by mouse, touch or keyboard (the
// arrows move between them), the one the address asks for chosen.
function offerShows(chosen)
{
    showList.querySelectorAll('label').forEach(label => label.remove());
    for (const listed of shadeshow.shows) {
        const label = document.createElement('label');
        const input = document.createElement('input');
        input.type = 'radio';
        input.name = 'show';
        input.value = listed.name;
        input.checked = listed === chosen;
        input.onchange = () => pickShow(listed);
        const name = document.createElement('span');
        name.className = 'name';
        name.textContent = listed.name;
        const about = document.createElement('span');
        about.className = 'about';
        about.textContent = showSummary(listed);
        label.title = listed.chapters.map(chapter => chapter.name).join(' · ');
        label.append(input, name, about);
        showList.append(label);
    }
    showList.hidden = shadeshow.shows.length < 2;
}

function pickShow(listed)
{
    const address = addressForShow(location.href, listed.name);
    if (shadeshow.frames > 0) {
        location.assign(address);
        return;
    }
    history.replaceState(null, '', address);
    playAddress(new URL(listed.file, location.href), `The show ${listed.name}`).catch(
        error => refuse('The show cannot run here: ' + error.message));
}

// Fetches and prepares the show at url, unless another is asked for meanwhile.
async function playAddress(url, label)
{
    const ticket = ++asked;
    startButton.disabled = true;
    startButton.textContent = 'Preparing…';
    status.textContent = '';
    const made = await prepare(await fetchContent(url));
    if (ticket !== asked)
        return;
    if (made.error) {
        refuse(`${label} is broken: ${made.error}`);
        return;
    }
    ready(made.instance, made.sampleCount);
}

async function load()
{
    if (!(maxFps >= 0 && maxFps <= 1000)) {
        refuse(`maxFps must be a number from 0 to 1000, not '${options.get('maxFps')}'.`);
        return;
    }
    try {
        shadeshow.module = threaded ? 'shadeshow-threads.js' : 'shadeshow.js';
        const [shows] = await Promise.all([fetchShows(), loadScript(shadeshow.module)]);
        shadeshow.shows = shows;
        const named = options.has('content') ? null : showFromAddress(location.search, shows);
        offerShows(named);
        if (options.has('content')) {
            const address = contentAddress();
            await playAddress(address, `The show in ${address.pathname}`);
        } else if (named) {
            await playAddress(new URL(named.file, location.href), `The show ${named.name}`);
        } else {
            refuse(`This site has no show '${options.get('show')}'; pick one of ` +
                   `${shows.map(listed => listed.name).join(', ')}.`);
        }
        measureInterval();
    } catch (error) {
        refuse('The show cannot run here: ' + error.message);
    }
}

// A compiled show dropped on the title card plays instead, once the loader
// has checked it; a broken one leaves the one there was.
async function playDropped(file)
{
    if (shadeshow.frames > 0 || typeof createShadeshow === 'undefined')
        return;
    const was = {text: startButton.textContent, disabled: startButton.disabled};
    startButton.disabled = true;
    startButton.textContent = 'Preparing…';
    status.textContent = '';
    const ticket = ++asked;
    const made = await prepare(new Uint8Array(await file.arrayBuffer()));
    if (ticket !== asked)
        return;
    if (made.error) {
        startButton.textContent = was.text;
        startButton.disabled = was.disabled;
        status.textContent = `${file.name} is not a show this page can play: ${made.error}`;
        return;
    }
    ready(made.instance, made.sampleCount);
    showList.querySelectorAll('input').forEach(input => { input.checked = false; });
    status.textContent = `Playing ${file.name}.`;
}

addEventListener('dragover', event => event.preventDefault());
addEventListener('drop', event => {
    event.preventDefault();
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file)
        playDropped(file);
});
addEventListener('keydown', event => {
    if (event.key === 'Escape' || event.key === 'q') {
        escape();
        return;
    }
    if (!bar || shadeshow.phase !== phases.flight || event.ctrlKey || event.altKey || event.metaKey)
        return;
    const code = playerKeyCode(event.key, constants.keys);
    if (code === undefined)
        return;
    // Space and the arrows would scroll, or press the focused button again.
    event.preventDefault();
    bar.key(code);
});
addEventListener('resize', () => {
    if (show && shadeshow.phase === phases.flight && !fixedSize)
        show._shadeshow_screen(...screenGrid());
    if (painter && shadeshow.frames > 0)
        painter.draw();
});
document.getElementById('stop').onclick = escape;
document.getElementById('fullscreen').onclick = () => {
    if (document.fullscreenElement)
        document.exitFullscreen();
    else
        document.documentElement.requestFullscreen();
};
load();

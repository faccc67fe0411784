// The player on the page: the terminal's keys, and a control bar over the
// picture (play/pause, time and length, a timeline with the chapters marked,
// mute, a link to this moment, fullscreen, stop) that shows on a mouse move
// or a tap and hides again after a while, as video players do.

const HIDE_AFTER_MS = 2000;

// The module's player key (shadeshow_key) for a browser key name, from the
// module's table of them (shadeshow_constants' keys); undefined for the rest.
export function playerKeyCode(key, keys)
{
    return Object.hasOwn(keys, key) ? keys[key] : undefined;
}

// "1:17" for 77 000 ms.
export function minutesAndSeconds(ms)
{
    const seconds = Math.floor(ms / 1000);
    return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

export function readChapters(show)
{
    const chapters = [];
    for (let i = 0; i < show._shadeshow_chapters(); ++i)
        chapters.push({name: show.UTF8ToString(show._shadeshow_chapter_name(i)), ms: show._shadeshow_chapter_ms(i)});
    return chapters;
}

function chapterAt(chapters, ms)
{
    let found = null;
    for (const chapter of chapters)
        if (chapter.ms <= ms)
            found = chapter;
    return found;
}

// The show time `#t=77` or `#t=tunnel` asks for: seconds, or a chapter's
// start by its name or the first letters of only one; null for none.
export function timeFromAddress(hash, chapters)
{
    const match = /^#t=(.+)$/.exec(hash);
    if (!match)
        return null;
    const asked = decodeURIComponent(match[1]).trim();
    if (/^\d+(\.\d+)?$/.test(asked))
        return Math.round(Number(asked) * 1000);
    const lower = asked.toLowerCase();
    const exact = chapters.find(chapter => chapter.name.toLowerCase() === lower);
    const starting = chapters.filter(chapter => chapter.name.toLowerCase().startsWith(lower));
    return exact ? exact.ms : starting.length === 1 ? starting[0].ms : null;
}

export class PlayerBar {
    // keys: the module's table of the player's keys by browser key name.
    constructor(show, element, keys)
    {
        this.show = show;
        this.element = element;
        this.length = show._shadeshow_length();
        this.chapters = readChapters(show);
        this.play = element.querySelector('#play');
        this.time = element.querySelector('#time');
        this.timeline = element.querySelector('#timeline');
        this.marks = element.querySelector('#marks');
        this.mute = element.querySelector('#mute');
        this.dragging = false;
        this.hideTimer = 0;
        this.timeline.max = String(this.length);
        this.marks.replaceChildren(...this.chapters.map(chapter => {
            const mark = document.createElement('span');
            mark.style.left = `${100 * chapter.ms / this.length}%`;
            mark.title = chapter.name;
            return mark;
        }));
        // A button let go of its focus, so that Space, the page's pause key,
        // does not press it again.
        const onClick = (button, act) => {
            button.onclick = () => {
                button.blur();
                act();
            };
        };
        onClick(this.play, () => this.key(playerKeyCode(' ', keys)));
        onClick(this.mute, () => this.key(playerKeyCode('m', keys)));
        onClick(element.querySelector('#link'), () => this.copyLink());
        this.timeline.addEventListener('input', () => {
            this.dragging = true;
            this.show._shadeshow_seek(Number(this.timeline.value));
        });
        this.timeline.addEventListener('change', () => { this.dragging = false; });
        this.timeline.addEventListener('pointermove', event => {
            const rect = this.timeline.getBoundingClientRect();
            const ms = Math.max(0, Math.min(1, (event.clientX - rect.left) / rect.width)) * this.length;
            const chapter = chapterAt(this.chapters, ms);
            this.timeline.title = minutesAndSeconds(ms) + (chapter ? `  ${chapter.name}` : '');
        });
        for (const type of ['pointermove', 'pointerdown'])
            addEventListener(type, () => this.wake());
        this.wake();
    }

    key(code)
    {
        this.show._shadeshow_key(code);
        this.wake();
    }

    seek(ms)
    {
        this.show._shadeshow_seek(Math.max(0, Math.min(this.length - 1, ms)));
    }

    // Shows the bar, and hides it once the pointer has rested a while.
    wake()
    {
        this.element.classList.remove('idle');
        clearTimeout(this.hideTimer);
        this.hideTimer = setTimeout(() => {
            if (!this.element.matches(':hover') && !this.dragging)
                this.element.classList.add('idle');
        }, HIDE_AFTER_MS);
    }

    // The address of this moment, into the address bar and the clipboard.
    copyLink()
    {
        const seconds = Math.floor(this.show._shadeshow_show_time() / 1000);
        history.replaceState(null, '', `#t=${seconds}`);
        navigator.clipboard?.writeText(location.href).catch(() => {});
        this.wake();
    }

    // After every frame: what the bar says follows the show.
    update(showMs)
    {
        const paused = this.show._shadeshow_paused() !== 0;
        const chapter = chapterAt(this.chapters, showMs);
        const time = `${minutesAndSeconds(showMs)} / ${minutesAndSeconds(this.length)}` +
                     (chapter ? `  ${chapter.name}` : '');
        if (this.time.textContent !== time)
            this.time.textContent = time;
        const play = paused ? 'Play' : 'Pause';
        if (this.play.textContent !== play)
            this.play.textContent = play;
        const mute = this.show._shadeshow_muted() ? 'Unmute' : 'Mute';
        if (this.mute.textContent !== mute)
            this.mute.textContent = mute;
        if (!this.dragging)
            this.timeline.value = String(showMs);
    }
}

// The title card's choice of show: the site's list of its shows
// (shows.json: name, file, length and chapters of each), the one the address
// asks for, and what the card says of each.
import {minutesAndSeconds} from './player_bar.js';

// The show ?show=NAME asks for (case aside), the first without one; null
// when the name is none of the list's.
export function showFromAddress(search, shows)
{
    const asked = new URLSearchParams(search).get('show');
    if (!asked)
        return shows[0] ?? null;
    return shows.find(show => show.name.toLowerCase() === asked.toLowerCase()) ?? null;
}

// "3:08 · 7 chapters" for a show of 188 400 ms in seven chapters.
export function showSummary(show)
{
    const count = show.chapters.length;
    const chapters = count === 0 ? 'no chapters' : count === 1 ? '1 chapter' : `${count} chapters`;
    return `${minutesAndSeconds(show.ms)} · ${chapters}`;
}

// The address that opens the show named: the page's other options and its
// #t= kept, a ?content= dropped, as it named another show.
export function addressForShow(href, name)
{
    const url = new URL(href);
    url.searchParams.delete('content');
    url.searchParams.set('show', name);
    return url.pathname + url.search + url.hash;
}

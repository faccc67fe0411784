// The title card's choice of show, its pure parts: the show the address
// asks for, what the card says of each, the address a choice leaves:
//   node --test tests/web/show_choice_test.mjs
import assert from 'node:assert/strict';
import test from 'node:test';

import {addressForShow, showFromAddress, showSummary} from '../../web/show_choice.js';

const SHOWS = [
    {name: 'tour', file: 'content.bin', ms: 188400, chapters: [{name: 'Start hall', ms: 0}, {name: 'Tunnel', ms: 76800}]},
    {name: 'orrery', file: 'second.bin', ms: 180000, chapters: [{name: 'Sun', ms: 0}]},
];

test('?show= picks a show by name, case aside; none picks the first; an unknown name none', () => {
    const cases = [
        ['', 'tour'], ['?show=orrery', 'orrery'], ['?show=Orrery', 'orrery'], ['?size=80x50&show=tour', 'tour'],
        ['?show=', 'tour'], ['?show=orr', null], ['?show=second.bin', null], ['?show=constructor', null],
    ];
    for (const [search, name] of cases)
        assert.equal(showFromAddress(search, SHOWS)?.name ?? null, name, search);
    assert.equal(showFromAddress('', []), null);
});

test('the card gives each show its length and chapter count', () => {
    const cases = [
        [SHOWS[0], '3:08 · 2 chapters'], [SHOWS[1], '3:00 · 1 chapter'],
        [{name: 'bare', ms: 59999, chapters: []}, '0:59 · no chapters'],
    ];
    for (const [show, text] of cases)
        assert.equal(showSummary(show), text, show.name);
});

test('a choice names the show in the address, keeping its options and #t=, dropping ?content=', () => {
    const cases = [
        ['http://site/index.html', 'orrery', '/index.html?show=orrery'],
        ['http://site/index.html?show=tour#t=77', 'orrery', '/index.html?show=orrery#t=77'],
        ['http://site/?size=80x50&content=mine.bin#t=tunnel', 'tour', '/?size=80x50&show=tour#t=tunnel'],
    ];
    for (const [href, name, address] of cases)
        assert.equal(addressForShow(href, name), address, href);
});

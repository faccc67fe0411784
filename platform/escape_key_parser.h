// Tells a press of the Escape key from the escape sequences that arrow,
// function and Alt keys send, across split reads of the keyboard, and keeps
// the player's keys among them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/player_keys.h"

enum class EscapeParserState : uint8_t {
    Ground,
    Escape,           // an ESC was read, nothing after it yet
    ControlSequence,  // ESC [ and parameters, waiting for the final byte
    SingleShift,      // ESC O, waiting for one byte
};

struct EscapeKeyParser {
    EscapeParserState state = EscapeParserState::Ground;
    uint32_t parameter = 0;   // the first parameter of the control sequence so far
    bool pastFirstParameter = false;
    PlayerKeyQueue keys;      // the player's keys read, for the show to take
};

// Feeds the bytes of one read. True when they complete a lone Escape press
// (an ESC followed by another ESC) or hold a 'q', which ends the show as
// Escape does. An ESC followed by '[' or 'O' starts a key sequence, followed
// by anything else it is an Alt combination. An ESC at the very end stays
// pending until more bytes or finishPendingEscape. The arrow keys, Home,
// PageUp and PageDown (in both cursor modes, with or without modifiers) and
// the characters of playerKeyForCharacter go to parser.keys.
bool feedKeyboardBytes(EscapeKeyParser& parser, const uint8_t* bytes, size_t count);

// True while the last byte seen was an ESC that may still start a sequence.
bool escapePending(const EscapeKeyParser& parser);

// Called when no more bytes came within the wait: a pending ESC was the
// Escape key. Returns whether there was one.
bool finishPendingEscape(EscapeKeyParser& parser);

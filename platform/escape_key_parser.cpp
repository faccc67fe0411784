// The keyboard byte state machine for the Escape key.
#include "platform/escape_key_parser.h"

namespace {

constexpr uint8_t ESC = 0x1B;

// The final byte of ESC [ or ESC O, and the first parameter before a '~'.
bool sequenceKey(uint8_t final, uint32_t parameter, PlayerKey& key)
{
    switch (final) {
    case 'A': key = PlayerKey::LongForward; return true;
    case 'B': key = PlayerKey::LongBack; return true;
    case 'C': key = PlayerKey::Forward; return true;
    case 'D': key = PlayerKey::Back; return true;
    case 'H': key = PlayerKey::Start; return true;
    case '~': break;
    default: return false;
    }
    switch (parameter) {
    case 1:
    case 7: key = PlayerKey::Start; return true;
    case 5: key = PlayerKey::PreviousChapter; return true;
    case 6: key = PlayerKey::NextChapter; return true;
    default: return false;
    }
}

void keepSequenceKey(EscapeKeyParser& parser, uint8_t final)
{
    PlayerKey key;
    if (sequenceKey(final, parser.parameter, key))
        pushKey(parser.keys, key);
}

// A byte in the ground state: 'q' is an Escape press, others may be keys.
bool groundByte(EscapeKeyParser& parser, uint8_t byte)
{
    if (byte == ESC) {
        parser.state = EscapeParserState::Escape;
        return false;
    }
    if (byte == 'q')
        return true;
    PlayerKey key;
    if (playerKeyForCharacter(byte, key))
        pushKey(parser.keys, key);
    return false;
}

// Returns true when this byte proves the ESC before it was a lone press.
bool step(EscapeKeyParser& parser, uint8_t byte)
{
    switch (parser.state) {
    case EscapeParserState::Ground:
        return groundByte(parser, byte);
    case EscapeParserState::Escape:
        if (byte == ESC)
            return true;  // stays in Escape: the second ESC may start a sequence
        parser.state = byte == '[' ? EscapeParserState::ControlSequence
                     : byte == 'O' ? EscapeParserState::SingleShift
                                   : EscapeParserState::Ground;
        parser.parameter = 0;
        parser.pastFirstParameter = false;
        return false;
    case EscapeParserState::ControlSequence:
        if (byte == ESC) {
            parser.state = EscapeParserState::Escape;  // a cut-off sequence, a new start
        } else if (byte >= 0x40 && byte <= 0x7E) {
            parser.state = EscapeParserState::Ground;  // final byte
            keepSequenceKey(parser, byte);
        } else if (byte >= '0' && byte <= '9' && !parser.pastFirstParameter) {
            parser.parameter = parser.parameter < 1000 ? parser.parameter * 10 + (byte - '0') : parser.parameter;
        } else {
            parser.pastFirstParameter = true;
        }
        return false;
    case EscapeParserState::SingleShift:
        if (byte == ESC) {
            parser.state = EscapeParserState::Escape;
            return false;
        }
        parser.state = EscapeParserState::Ground;
        keepSequenceKey(parser, byte);
        return false;
    }
    return false;
}

}  // namespace

bool feedKeyboardBytes(EscapeKeyParser& parser, const uint8_t* bytes, size_t count)
{
    bool pressed = false;
    for (size_t i = 0; i < count; ++i)
        pressed = step(parser, bytes[i]) || pressed;
    return pressed;
}

bool escapePending(const EscapeKeyParser& parser)
{
    return parser.state == EscapeParserState::Escape;
}

bool finishPendingEscape(EscapeKeyParser& parser)
{
    if (parser.state != EscapeParserState::Escape)
        return false;
    parser.state = EscapeParserState::Ground;
    return true;
}

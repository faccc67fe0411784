// The keyboard byte state machine for the Escape key.
#include "platform/escape_key_parser.h"

namespace {

constexpr uint8_t ESC = 0x1B;

// Returns true when this byte proves the ESC before it was a lone press.
bool step(EscapeKeyParser& parser, uint8_t byte)
{
    switch (parser.state) {
    case EscapeParserState::Ground:
        if (byte == ESC)
            parser.state = EscapeParserState::Escape;
        return false;
    case EscapeParserState::Escape:
        if (byte == ESC)
            return true;  // stays in Escape: the second ESC may start a sequence
        parser.state = byte == '[' ? EscapeParserState::ControlSequence
                     : byte == 'O' ? EscapeParserState::SingleShift
                                   : EscapeParserState::Ground;
        return false;
    case EscapeParserState::ControlSequence:
        if (byte == ESC)
            parser.state = EscapeParserState::Escape;  // a cut-off sequence, a new start
        else if (byte >= 0x40 && byte <= 0x7E)
            parser.state = EscapeParserState::Ground;  // final byte
        return false;
    case EscapeParserState::SingleShift:
        parser.state = byte == ESC ? EscapeParserState::Escape : EscapeParserState::Ground;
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

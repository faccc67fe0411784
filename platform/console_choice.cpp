// The console path and colour rules of the Windows show.
#include "platform/console_choice.h"

std::optional<ConsolePath> chooseConsolePath(std::string_view option, const ConsoleFacts& facts, bool wantsVtLook)
{
    if (option == "classic")
        return ConsolePath::Classic;
    if (option == "vt")
        return facts.vtAccepted ? std::optional(ConsolePath::Vt) : std::nullopt;
    if (option != "auto")
        return std::nullopt;
    // A console that accepts VT but is not Windows Terminal stays on Classic unless wantsVtLook is
    // set; without vtAccepted neither counts.
    return facts.vtAccepted && (wantsVtLook || facts.windowsTerminal) ? ConsolePath::Vt : ConsolePath::Classic;
}

ColourMode chooseWindowsColourMode(std::string_view option, ConsolePath path, const ConsoleFacts& facts)
{
    if (option == "truecolor")
        return ColourMode::TrueColour;
    // The path matters too: Windows Terminal on the classic path gets sixteen colours under auto.
    if (option == "auto" && path == ConsolePath::Vt && facts.windowsTerminal)
        return ColourMode::TrueColour;
    // An unknown option also ends here, without an error.
    return ColourMode::Sixteen;
}

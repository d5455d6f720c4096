// The commands of the Windows build: those that need none of the stand-in's
// records. The others report the message boxes a plug-in showed, which on
// Windows are real boxes that wait for a person.
#include "commands.h"

namespace suitehost {

std::span<const Command* const> commandTable() {
    static const Command* const commands[] = {&infoCommand, &guiCommand, &validateCommand};
    return commands;
}

}  // namespace suitehost

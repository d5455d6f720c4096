// The commands of this machine's build: all of them.
#include "commands.h"

namespace suitehost {

std::span<const Command* const> commandTable() {
    static const Command* const commands[] = {&infoCommand, &dspCommand,      &renderCommand, &guiCommand,
                                              &runCommand,  &validateCommand, &liveCommand,
                                              &lv2Command};
    return commands;
}

}  // namespace suitehost

/*
 * Carries out the command-line search: it checks the kind word, opens the file into a network and
 * window settings, then prints each found name on its own line.
 */
#include "files/SearchCommand.h"

#include "calc/Search.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

std::optional<bool> SearchKindNamed(const std::string& word) {
    if (word == "nodes")
        return true;
    if (word == "links")
        return false;
    return std::nullopt;
}

int SearchCommand(const std::string& in, const std::string& kind, std::ostream& out, std::ostream& err,
                  TWhenDone whenDone) {
    const std::optional<bool> nodes = SearchKindNamed(kind);
    if (!nodes) {
        err << "--search needs nodes or links\n";
        return 1;
    }
    const TCommandNetwork net(whenDone);
    TWindowSettings window;
    if (!OpenForCommand(in, *net, window, err))
        return 1;
    for (const std::string& name : *nodes ? FoundNodeNames(*net, window) : FoundLinkNames(*net, window))
        out << name << '\n';
    // A failed write to out also gives 1, checked once after all names are written.
    return out ? 0 : 1;
}

} // namespace zan

/*
 * Decides which commands of a sketch window are enabled from a few facts about its network. It
 * also builds the status box text, reads the allocator's in-use bytes, and computes status bar
 * sizes and tiled window rectangles. CommandStates(net) runs FactsOf and then maps the facts to
 * states, so the mapping can also be fed facts directly.
 */
#include "app/CommandRules.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "model/Network.h"

#include <algorithm>
#include <cmath>

namespace zan {

namespace {

// A type exists once it has a name (type 0, "Undefined", is not one of the user's types).
bool AnyNamedType(const TEntityClass& c) {
    for (int t = 1; t < kEntityTypes; ++t) {
        if (!c.Classs[static_cast<std::size_t>(t)].ename.empty())
            return true;
    }
    return false;
}

} // namespace

TNetworkFacts FactsOf(const TNetwork& net) {
    TNetworkFacts f;
    f.NodeTypesExist = AnyNamedType(net.NodeDef);
    f.LinkTypesExist = AnyNamedType(net.LinkDef);
    f.SystemAttributesExist = net.SystemDef.AttributeCount(1) > 0;
    f.HasNodes = net.NumberOfNodes > 0;
    return f;
}

TCommandStates CommandStates(const TNetworkFacts& facts) {
    TCommandStates s;
    s.NodeCommands = facts.NodeTypesExist;
    s.LinkCommands = facts.LinkTypesExist;
    s.SystemAttributes = facts.SystemAttributesExist;
    s.Transforms = facts.HasNodes;
    return s;
}

TCommandStates CommandStates(const TNetwork& net) {
    return CommandStates(FactsOf(net));
}

std::string NetworkStatusText(std::int64_t nodes, std::int64_t links, std::uint64_t allocatedBytes) {
    return "Node Count = " + std::to_string(nodes) + "\n\r" + "Link Count = " + std::to_string(links) +
           "\n\r" + "Allocated Memory = " + std::to_string(allocatedBytes);
}

std::uint64_t AllocatedMemoryBytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // mallinfo2 exists only from glibc 2.33 on. Its uordblks (bytes in allocated chunks) plus
    // hblkhd (bytes in mmapped blocks) give the total held; every other build reports 0.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
#else
    return 0;
#endif
}

TStatusBarMetrics StatusBarMetrics(double dotsPerInch) {
    // Zero, negative, NaN (which fails every comparison) and values above 10000 fall back to 96
    // dpi. At 96 dpi the height is round(16) = 16 and the font round(9.6) = 10 pixels.
    if (!(dotsPerInch > 0) || dotsPerInch > 10000)
        dotsPerInch = 96;
    TStatusBarMetrics m;
    m.Height = std::max(1, static_cast<int>(std::lround(dotsPerInch * 20 / 120)));
    m.FontPixels = std::max(1, static_cast<int>(std::lround(dotsPerInch * 12 / 120)));
    return m;
}

std::vector<TTile> TileWindows(int n, int width, int height, bool sideBySide) {
    std::vector<TTile> tiles;
    if (n <= 0)
        return tiles;
    const int extent = sideBySide ? width : height;
    // Integer division gives equal shares and the last tile takes the remainder: 3 windows over
    // 100 pixels start at 0, 33 and 66 with sizes 33, 33 and 34. The floor of 1 keeps every size
    // positive when n is larger than the extent.
    const int each = std::max(1, extent / n);
    for (int i = 0; i < n; ++i) {
        const int start = i * each;
        const int size = i + 1 == n ? std::max(1, extent - start) : each;
        tiles.push_back(sideBySide ? TTile{start, 0, size, height} : TTile{0, start, width, size});
    }
    return tiles;
}

} // namespace zan

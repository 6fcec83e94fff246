#include "display/Loop.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "model/Network.h"
#include "schema/EntityClass.h"

namespace zan {

namespace {

// The digits of a caption in order, without leading zeros ("0" for digits that are all zeros);
// nothing when the caption has no digit.
std::optional<std::string> CaptionDigits(std::string_view caption) {
    std::string digits;
    bool any = false;
    for (const char c : caption) {
        if (c < '0' || c > '9')
            continue;
        any = true;
        if (digits.empty() && c == '0')
            continue;
        digits.push_back(c);
    }
    if (!any)
        return std::nullopt;
    if (digits.empty())
        digits.push_back('0');
    return digits;
}

// Numeric order of two keys: no digits (-1) first, then by value; digit strings without leading
// zeros order by length, then as text.
bool KeyLess(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b)
        return !a && b.has_value();
    if (a->size() != b->size())
        return a->size() < b->size();
    return *a < *b;
}

// The named entity types from type 1 on, up to the first unnamed one (at most 10).
int DefinedTypes(const TEntityClass& schema) {
    int k = 0;
    while (k < kEntityTypes - 1 && !schema.TypeOf(k + 1).ename.empty())
        ++k;
    return k;
}

bool SameSchema(const TEntityClass& a, const TEntityClass& b) {
    const int count = DefinedTypes(a);
    if (DefinedTypes(b) != count)
        return false;
    for (int t = 1; t <= count; ++t) {
        const TEntityType& ta = a.TypeOf(t);
        const TEntityType& tb = b.TypeOf(t);
        if (ta.atcount != tb.atcount)
            return false;
        for (int i = 1; i <= ta.atcount; ++i)
            if (ta.Format(i) != tb.Format(i))
                return false;
    }
    return true;
}

// x mod n in 0..n-1 for any sign of x.
std::int64_t Modulo(std::int64_t x, std::int64_t n) {
    const std::int64_t r = x % n;
    return r < 0 ? r + n : r;
}

} // namespace

std::vector<std::string> SortLoopCaptions(std::vector<std::string> captions) {
    struct TKeyed {
        std::optional<std::string> key;
        std::string caption;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(captions.size());
    for (std::string& c : captions)
        keyed.push_back({CaptionDigits(c), std::move(c)});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const TKeyed& a, const TKeyed& b) { return KeyLess(a.key, b.key); });
    std::vector<std::string> sorted;
    sorted.reserve(keyed.size());
    for (TKeyed& k : keyed)
        sorted.push_back(std::move(k.caption));
    return sorted;
}

bool LoopCompatible(const std::vector<const TNetwork*>& networks) {
    if (std::any_of(networks.begin(), networks.end(), [](const TNetwork* n) { return n == nullptr; }))
        return false;
    for (std::size_t i = 1; i < networks.size(); ++i) {
        if (!SameSchema(networks[0]->NodeDef, networks[i]->NodeDef) ||
            !SameSchema(networks[0]->LinkDef, networks[i]->LinkDef))
            return false;
    }
    return true;
}

std::string LoopClockText(const TLoopSettings& s, int index) {
    const std::int64_t m = std::int64_t{s.minute} + std::int64_t{s.interval} * index;
    // Floor division: settings out of their ranges still give a clock time.
    const std::int64_t minute = Modulo(m, 60);
    const std::int64_t hour = Modulo((m - minute) / 60 + s.hour, 24);
    std::string text = std::to_string(hour);
    text.push_back(':');
    if (minute < 10)
        text.push_back('0');
    text.append(std::to_string(minute));
    return text;
}

std::string LoopingCaption(const std::string& shownCaption, const std::string& clock) {
    std::string caption("Looping: ");
    caption.append(shownCaption).append(" at ").append(clock).append(" (Click stop to end.)");
    return caption;
}

std::optional<int> TLoopRun::Tick() {
    if (frames_ <= 0)
        return std::nullopt;
    if (paused_) {
        if (pausecount_ > 2) {
            pausecount_ = 1;
            paused_ = false;
        } else {
            ++pausecount_;
        }
        return std::nullopt;
    }
    const int shown = loopi_;
    ++loopi_;
    if (loopi_ >= frames_) {
        loopi_ = 0;
        paused_ = true;
    }
    return shown;
}

} // namespace zan

#include "ChokeGroups.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <utility>

namespace zp
{

ChokeGroups::Result ChokeGroups::find (const std::vector<Zone>& zones, int maxGroups)
{
    Result result;

    std::map<int, int> parent;
    auto root = [&] (int c)
    {
        auto r = c;

        for (auto it = parent.find (r); it != parent.end() && it->second != r; it = parent.find (r))
            r = it->second;

        // Every class on the way now points at the root, so chains stay short.
        while (c != r)
        {
            auto& next = parent[c];
            c = std::exchange (next, r);
        }

        return r;
    };

    for (const auto& r : zones)
    {
        if (r.offBy != 0 && r.exclusiveClass != 0)
        {
            result.oneWay += r.offBy != r.exclusiveClass ? 1 : 0;

            if (const auto a = root (r.exclusiveClass), b = root (r.offBy); a != b)
                parent[a] = b;
        }
    }

    // Per key: no zone, zones of one cutting class (its root), or anything else. Classes are any
    // int the file gives, so the two marks lie outside that range.
    constexpr long long none = std::numeric_limits<long long>::min(), mixed = none + 1;
    std::array<long long, 128> owner;
    owner.fill (none);
    std::map<long long, std::pair<int, int>> span;   // class -> key range

    for (const auto& r : zones)
    {
        const auto cutting = r.exclusiveClass != 0 && r.offBy != 0;
        const auto c = cutting ? (long long) root (r.exclusiveClass) : mixed;
        const auto lo = std::clamp (r.loKey, 0, 127), hi = std::clamp (r.hiKey, 0, 127);

        for (int k = lo; k <= hi; ++k)
            owner[(size_t) k] = (owner[(size_t) k] == none || owner[(size_t) k] == c) ? c : mixed;

        if (cutting)
        {
            auto& range = span.try_emplace (c, std::make_pair (lo, hi)).first->second;
            range.first = std::min (range.first, lo);
            range.second = std::max (range.second, hi);
        }
    }

    for (const auto& [c, range] : span)
    {
        // Key groups are key ranges: a class can only be kept when no other zone plays
        // inside its range.
        bool clean = true;

        for (int k = range.first; k <= range.second; ++k)
            clean = clean && (owner[(size_t) k] == none || owner[(size_t) k] == c);

        if (! clean)
            ++result.interleaved;
        else if ((int) result.ranges.size() >= maxGroups)
            ++result.beyond;
        else
            result.ranges.push_back ({ range.first, range.second });
    }

    return result;
}

} // namespace zp

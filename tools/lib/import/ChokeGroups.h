#pragma once

#include <vector>

namespace zp
{

/** Which classes of zones that cut each other (SF2 exclusive classes, SFZ group/off_by) can
    become our key groups. A mono key group stops the notes of its keys when one of them plays;
    it is a key range, so a class is kept only when no other zone plays inside the range its
    keys span. A zone of class G with off_by H is stopped by notes of class H; key groups cut
    both ways, so linked classes become one. */
struct ChokeGroups
{
    struct Zone
    {
        int loKey, hiKey;
        int exclusiveClass;   ///< 0: none
        int offBy;            ///< 0: cut by nothing
    };

    struct Range
    {
        int from, to;
    };

    struct Result
    {
        std::vector<Range> ranges;   ///< the classes kept, in class order
        int interleaved = 0;         ///< classes with other zones between their keys
        int beyond = 0;              ///< classes kept beyond `maxGroups`
        int oneWay = 0;              ///< zones cut by another class than their own
    };

    static Result find (const std::vector<Zone>& zones, int maxGroups);
};

} // namespace zp

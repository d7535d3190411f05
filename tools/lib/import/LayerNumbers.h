#pragma once

#include "PatchMapping.h"

namespace zp
{

namespace import::mapping
{
/** A new note stops the notes of its key that play on the same layer number, so sounds that
    share keys get different ones (0 to 3). */
struct LayerNumbers
{
    static void assign (PatchMapping& patch);
};
} // namespace import::mapping

} // namespace zp

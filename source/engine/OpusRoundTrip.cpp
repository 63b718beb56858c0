#include "engine/OpusRoundTrip.h"

namespace mz48
{

OpusRoundTrip::OpusRoundTrip() = default;

OpusRoundTrip::~OpusRoundTrip()
{
    release();
}

bool OpusRoundTrip::prepare (double, int)
{
    return false;
}

void OpusRoundTrip::process (float*, float*, int) {}

void OpusRoundTrip::reset() {}

void OpusRoundTrip::release() {}

} // namespace mz48

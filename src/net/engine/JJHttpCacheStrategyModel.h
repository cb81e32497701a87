#pragma once
// The caching rules of one request: whether a stored reply may be served, for how long it stays
// servable, for how long it is fresh enough that the network fetch may be skipped, and whether
// the network reply is still delivered after a stored one was. Every request package gets its own.

namespace muyou {

struct JJHttpCacheStrategyModel {
    bool cacheEnable = true;           // the reply may be served from the cache
    bool needFetchCallback = true;     // after a stored reply, the network reply is delivered too
    double dueDuration = 604800;       // seconds: a stored reply older than this is not served
    double cacheFreshDuration = 300;   // seconds: a stored reply younger than this cancels the fetch
};

}  // namespace muyou

/*
 * Holds the process's video provider as a plain pointer, falling back to a static null provider
 * that reports every request as not completed.
 */
#include "platform/ads/rewarded_video.h"

#include "platform/engine/log.h"

namespace ads {
namespace {
NullRewardedVideo g_null;
IRewardedVideo* g_provider = nullptr;
}  // namespace

void NullRewardedVideo::Show(std::function<void(bool completed)> done) {
    eng::Log::Info("rewarded video: none on this build");
    if (done) done(false);
}

IRewardedVideo& RewardedVideo() { return g_provider ? *g_provider : g_null; }
void SetRewardedVideo(IRewardedVideo* provider) { g_provider = provider; }

}  // namespace ads

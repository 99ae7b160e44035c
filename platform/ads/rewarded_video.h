#pragma once
// Rewarded videos: the interface the game offers videos through, and the provider of this build.
//
// A reward is granted only from the completion call of Show with `completed` true; a provider
// that has no video says so through IsAvailable, and Show on it calls back at once with false.
// Callers hide their video buttons (or say that no video is available) while IsAvailable is
// false. The desktop build ships the null provider: it never has a video.
#include <functional>
#include <string>

namespace ads {

class IRewardedVideo {
public:
    virtual ~IRewardedVideo() = default;
    virtual bool IsAvailable() const = 0;
    // Plays a video; `done(true)` once it was watched to the end, `done(false)` otherwise
    // (skipped, failed, none to show). Called exactly once, possibly before Show returns.
    virtual void Show(std::function<void(bool completed)> done) = 0;
};

// The provider with no videos.
class NullRewardedVideo final : public IRewardedVideo {
public:
    bool IsAvailable() const override { return false; }
    void Show(std::function<void(bool completed)> done) override;
};

// The process's provider (the null one unless set). Not owned by the caller.
IRewardedVideo& RewardedVideo();
// Tests and other builds: the provider to use (not owned; null puts the null provider back).
void SetRewardedVideo(IRewardedVideo* provider);

// The text a video button shows while no video can be offered.
inline constexpr const char* kNoVideoText = "No video available";

}  // namespace ads

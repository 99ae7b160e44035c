#pragma once
// The soak's memory meter (--soak): one sample per minute of game clock of the process's
// resident memory, the C heap's live bytes, live objects, routines and pooled routine frames,
// printed as it goes and summed up in the report as warm against end with the growth per
// minute. Memory that keeps growing over replays of a level is a leak in all but name.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

class SoakMeter {
public:
    // The sample that counts as warm: caches, pools and the allocator's arenas have been filled
    // by then (a few replays of the level).
    static constexpr int kWarmMinute = 5;

    // Takes a sample now, at `gameSeconds` of game clock, and prints it on stderr.
    void Sample(double gameSeconds, size_t liveObjects, size_t routines);
    // Adds the samples and the summary: memorySamplesKiB, heapLiveSamplesKiB, liveObjectSamples,
    // routineSamples, and "soak" {warmMinute, warm and end RSS and heap, growth per minute}.
    void Fill(nlohmann::json& report) const;

    struct Point {
        double minute;
        long rssKiB;
        uint64_t heapKiB;
        size_t objects, routines, routineFrames;
    };
    const std::vector<Point>& samples() const { return samples_; }

    // Least-squares slope of `value` over the minutes from `from` on (per minute); 0 with fewer
    // than two points.
    static double Slope(const std::vector<Point>& pts, size_t from, double (*value)(const Point&));

private:
    std::vector<Point> samples_;
};

// Resident memory of this process in KiB (0 when /proc cannot be read).
long CurrentRssKiB();

}  // namespace app

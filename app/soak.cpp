/*
 * Records memory use over a long run and turns it into growth figures. Each Sample call stores one
 * Point in samples_ and prints it. Fill then copies the stored series into a JSON report, compares
 * a warm sample with the last one and has Slope fit a line from warm to end.
 */
#include "app/soak.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/alloc_counter.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"

namespace app {

long CurrentRssKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second number in statm is the resident size in pages; a failed parse yields 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

void SoakMeter::Sample(double gameSeconds, size_t liveObjects, size_t routines) {
    Point p{gameSeconds / 60.0, CurrentRssKiB(), eng::AllocCounter::LiveHeapBytes() / 1024, liveObjects, routines,
            eng::detail::RoutinePooledFrames()};
    samples_.push_back(p);
    std::fprintf(stderr, "soak: minute %5.1f  rss %7ld KiB  heap %7llu KiB  objects %6zu  routines %4zu  frames %6zu\n",
                 p.minute, p.rssKiB, static_cast<unsigned long long>(p.heapKiB), p.objects, p.routines,
                 p.routineFrames);
}

double SoakMeter::Slope(const std::vector<Point>& pts, size_t from, double (*value)(const Point&)) {
    // Adding to `from` avoids size() - from, which would wrap around when `from` is past the end.
    if (pts.size() < from + 2) return 0;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = from; i < pts.size(); ++i) {
        double x = pts[i].minute, y = value(pts[i]);
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    // Zero when the minutes are all equal, hence the guard on the division. Minutes 5, 6, 7 with
    // values 100, 110, 120 give d = 6 and a slope of 60 / 6 = 10.
    double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

void SoakMeter::Fill(nlohmann::json& report) const {
    nlohmann::json rss = nlohmann::json::array(), heap = nlohmann::json::array(), objects = nlohmann::json::array(),
                   routines = nlohmann::json::array();
    for (const Point& p : samples_) {
        rss.push_back(p.rssKiB);
        heap.push_back(p.heapKiB);
        objects.push_back(p.objects);
        routines.push_back(p.routines);
    }
    report["memorySamplesKiB"] = rss;
    report["heapLiveSamplesKiB"] = heap;
    report["liveObjectSamples"] = objects;
    report["routineSamples"] = routines;
    // Without samples the arrays are still written, empty, but "soak" is left out.
    if (samples_.empty()) return;
    // An index into the samples, not a minute: with 3 samples it is min(5, 2) = 2, so warm and end
    // coincide and both slopes are 0.
    const size_t warm = std::min(size_t(kWarmMinute), samples_.size() - 1);
    const Point& w = samples_[warm];
    const Point& e = samples_.back();
    nlohmann::json s;
    s["warmMinute"] = w.minute;
    s["endMinute"] = e.minute;
    s["warmRssKiB"] = w.rssKiB;
    s["endRssKiB"] = e.rssKiB;
    s["warmHeapKiB"] = w.heapKiB;
    s["endHeapKiB"] = e.heapKiB;
    s["rssGrowthKiBPerMinute"] = Slope(samples_, warm, [](const Point& p) { return double(p.rssKiB); });
    s["heapGrowthKiBPerMinute"] = Slope(samples_, warm, [](const Point& p) { return double(p.heapKiB); });
    s["routineFrames"] = e.routineFrames;
    report["soak"] = s;
    eng::Log::Infof("soak: warm (minute %.0f) rss %ld KiB heap %llu KiB, end (minute %.0f) rss %ld KiB heap %llu KiB",
                    w.minute, w.rssKiB, static_cast<unsigned long long>(w.heapKiB), e.minute, e.rssKiB,
                    static_cast<unsigned long long>(e.heapKiB));
}

}  // namespace app

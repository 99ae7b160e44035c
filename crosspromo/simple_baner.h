#pragma once
// Asks the ads package to show its banner when the object starts. The package registers itself
// with SetBannerProvider; a build without one shows no banner.
#include <boost/describe.hpp>

#include "platform/engine/object.h"

class BannerProvider {
public:
    virtual ~BannerProvider() = default;
    virtual void ShowBanner() = 0;
};

class SimpleBaner : public eng::Component {
public:
    static void SetBannerProvider(BannerProvider* p) { provider_ = p; }  // not owned; nullptr: none
    static BannerProvider* bannerProvider() { return provider_; }
    void Start() override;

    BOOST_DESCRIBE_CLASS(SimpleBaner, (eng::Component), (), (), ())

private:
    static inline BannerProvider* provider_ = nullptr;
};

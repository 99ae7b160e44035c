/*
 * Passes the component's start on to the registered provider, if any.
 */
#include "crosspromo/simple_baner.h"

void SimpleBaner::Start() {
    if (provider_) provider_->ShowBanner();
}

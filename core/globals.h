#pragma once
// Process-wide values of the app flow.
#include <boost/describe/class.hpp>

struct Globals {
    static inline int currentLevelNumber = 1;  // the selected level, written by level selection
    static inline bool isFlashSelected = false;
    static inline int levelsFailedOnTrot = 0;
    static inline bool canShoot = false;
    // Described so scenarios reach them as static:Globals/...
    BOOST_DESCRIBE_CLASS(Globals, (), (currentLevelNumber, isFlashSelected, levelsFailedOnTrot, canShoot), (), ())
};

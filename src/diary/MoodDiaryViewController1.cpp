#include "diary/MoodDiaryViewController1.h"

namespace muyou {

void MoodDiaryViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("心情日记");
}

}  // namespace muyou

// What a user answers in the host's search window: Escape, or Enter on the
// first row found once the search has answered.
#pragma once

#include "DeskUser.h"

#include "host/services/SearchDialog.h"

namespace cv::test::desk {

inline void cancelSearch(host::SearchDialog& dialog)
{
    key(&dialog, Qt::Key_Escape);
}

inline void pickFirstFound(host::SearchDialog& dialog)
{
    ASSERT_TRUE(waitFor([&] { return !dialog.searchPending(); }));
    ASSERT_GT(dialog.rowCount(), 0);
    key(&dialog, Qt::Key_Return);
}

} // namespace cv::test::desk

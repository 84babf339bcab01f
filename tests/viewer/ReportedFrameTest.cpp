// The jump from a validation report line to its frame in the main window's list.
#include <gtest/gtest.h>

#include "AACMapper.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "FramescopeForm.h"
#include "ViewerTestSupport.h"

using namespace viewer_test;

TEST(ReportedFrame, SelectsTheFrameAtItsOffsetOrByItsIndex)
{
    App();
    ClearSettings();
    TFramescopeForm form;
    form.show();
    form.resize(1190, 558);
    const TempFile stream("reported.aac", MakeStream(40));
    form.OpenMediaFile(stream.Path());
    ASSERT_EQ(form.FileName(), stream.Path());
    form.MapThread()->WaitFor();

    const struct {
        int64_t index, offset;
        bool selected;
        int64_t first; // the selected frame's offset
    } cases[] = {
        {7, -1, true, 7 * 371},
        {99, 3 * 371, true, 3 * 371}, // the offset wins over the index
        {0, -1, true, 0},
        {40, -1, false, 0},           // no such frame
        {1, 40 * 371, false, 0},      // past the end of the file
    };
    for (const auto& c : cases) {
        EXPECT_EQ(form.SelectReportedFrame(c.index, c.offset), c.selected) << c.index << " " << c.offset;
        if (!c.selected)
            continue;
        ASSERT_EQ(form.ListView1->SelectedRow(), 0);
        auto* model = form.ListView1->model();
        int64_t offset = -1;
        ASSERT_TRUE(TFrameListModel::ParseOffset(model->data(model->index(0, 0)).toString(), offset));
        EXPECT_EQ(offset, c.first) << c.index << " " << c.offset;
        EXPECT_EQ(form.CurrentPosition(), c.first);
    }
}
